#include "app/desktop_session.h"

#include "catalogue/column_order.h"
#include "platform/linker_options.h"
#include "platform/user_folders.h"

namespace veltor::app {

const char* const kDesktopUsage =
    "usage: veltor [--home DIR] [--lang ja|en] [linker options] [LIST.vxl | /DEBUGLEVEL N]\n"
    "  --home DIR         the program folder; else $VELTOR_HOME, else the program's own folder\n"
    "                     when it holds brismenu.gbc and is writable, else\n"
    "                     $XDG_DATA_HOME/veltor (~/.local/share/veltor)\n"
    "  --lang ja|en       the windows' language for this run (else the options' choice)\n";

std::optional<std::string> ParseDesktopArguments(const std::vector<std::string>& argv,
                                                 DesktopOptions& options) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (platform::IsSharedOption(a)) {
      if (auto problem = platform::ApplySharedOption(argv, i, options.home, options.linker)) {
        return problem;
      }
    } else if (a == "--lang") {
      if (i + 1 >= argv.size()) return a + " needs a value";
      const std::string& value = argv[++i];
      if (value != "ja" && value != "en") return std::string("--lang takes ja or en");
      options.language = value;
    } else {
      options.arguments.push_back(a);  // the first of these is the list file or /DEBUGLEVEL
    }
  }
  return std::nullopt;
}

namespace {

// The right-hand column and the frame take this much of the window's width from the catalogue.
constexpr int kWidthBesideCatalogue = 168 + 24;

}  // namespace

DesktopSession::DesktopSession(const DesktopOptions& options, std::filesystem::path programDir,
                               std::string executable, int screenWidth, int screenHeight)
    : programDir_(std::move(programDir)),
      log_(clock_, pump_),
      errors_(log_),
      store_(programDir_ / "settings.ini", platform::ForeignSettingsFile()) {
  // The real ports unless --linker or the VirtualParavox setting asks for the virtual linker.
  // The settings read here in memory only: the session's reading below writes them.
  platform::LinkerConfig linker = options.linker;
  {
    base::IniSettingsStore stored(programDir_ / "settings.ini", {});
    platform::ResolveLinkerChoice(linker, base::ReadAllSettings(stored, {}));
  }
  stack_ = std::make_unique<platform::LinkerStack>(linker, programDir_, log_, pump_);
  shell::AppEnvironment env;
  env.programDir = programDir_;
  env.arguments = options.arguments;
  env.executablePath = std::move(executable);
  env.storeDefaultsAtStart = true;
  env.settings = platform::UserSettingsEnvironment();
  env.settings.screenWidth = screenWidth;
  env.settings.screenHeight = screenHeight;
  // The default widths are shares of the catalogue grid's width, and that follows the window's
  // width, which the reading has stored (read or defaulted) by the time the columns are read.
  base::IniSettingsStore* store = &store_;
  env.settings.defaultColumnWidth = [store](std::size_t gridColumn,
                                            const std::array<std::uint8_t, 9>& order) {
    int width = 640;
    if (auto v = store->Read("", "width"); v && std::holds_alternative<std::int32_t>(*v)) {
      width = std::get<std::int32_t>(*v);
    }
    std::array<int, catalogue::kColumnCount> positions{};
    for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = order[k];
    const catalogue::ColumnOrder columns =
        catalogue::ColumnOrder::FromPositions(positions).value_or(catalogue::ColumnOrder());
    return catalogue::DefaultColumnWidth(gridColumn, columns,
                                         std::max(100, width - kWidthBesideCatalogue));
  };
  session_ =
      std::make_unique<shell::AppSession>(std::move(env), store_, log_, files_, stack_->Linker());
  errors_.SetStatusProvider(session_.get());
}

// The linker stack writes the virtual cartridge back as it goes (a failure there is logged).
DesktopSession::~DesktopSession() = default;

std::string DesktopSession::StartLanguage(const DesktopOptions& options,
                                          const std::filesystem::path& programDir) {
  if (options.language) return *options.language;
  const base::IniSettingsStore store(programDir / "settings.ini", {});
  const auto v = store.Read("", "Language");
  const auto* text = v ? std::get_if<std::string>(&*v) : nullptr;
  return text != nullptr && *text == "en" ? "en" : "ja";
}

}  // namespace veltor::app
