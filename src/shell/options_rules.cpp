/*
 * Checks the text typed into the options dialog and moves its values between the dialog's fields,
 * the settings record and the linker. The parsers accept a text only when all of it is a number.
 * The checks answer with a message for the user, or with nothing when the text is accepted. The
 * port choice acts on the linker directly, while the other fields reach the settings through
 * TakeOverOptions.
 */
#include "shell/options_rules.h"

#include <charconv>

namespace veltor::shell {

namespace {

// Accepts one leading '+', which from_chars itself does not take. Blanks, trailing characters and
// values too large for long long all give nullopt.
std::optional<long long> Decimal(std::string_view text) {
  long long v = 0;
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string_view> CheckInterval(std::string_view text) {
  const auto v = Decimal(text);
  // A number too long for Decimal ends here, not at the upper limit below.
  if (!v) return "This is not a valid number";
  if (*v > base::kScanIntervalMax) return "Please enter a value under 60000";
  if (*v < base::kScanIntervalMin) return "Please enter a value above 100";
  return std::nullopt;
}

std::uint16_t ParsePortText(std::string_view text) {
  unsigned long v = 0;
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  }
  // A lone "$" leaves an empty text, which from_chars reports as an error, so it gives 0. A sign
  // is not accepted here.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

std::optional<std::string> CheckUserPort(std::string_view text) {
  // ParsePortText gives 0 for unreadable text and for a typed zero alike, so both are refused.
  if (ParsePortText(text) != 0) return std::nullopt;
  std::string message(1, '"');
  message.append(text);
  message.append(
      "\" is no port address: type a decimal number or $ and hexadecimal digits, as $3BC");
  return message;
}

void ChoosePortMethod(linker::Linker& linker, std::uint8_t method, std::string_view userPort) {
  // Methods 1 and 5 leave basePort as it was; 4 sets it to 0 when the text is no number.
  linker.scanMethod = static_cast<linker::ScanMethod>(method);
  if (method == 2) linker.basePort = 0x378;
  if (method == 3) linker.basePort = 0x278;
  if (method == 4) linker.basePort = ParsePortText(userPort);
  linker.flags.portSettled = false;
  linker.ShowLinkerDisabled();
}

OptionsFields OptionsFromSettings(const base::SettingsState& s) {
  const base::Settings& r = s.record;
  OptionsFields f;
  f.scanMethod = r.scanMethod;
  f.userPort = r.userPort;
  // The interval travels as text because the field is free to hold anything until it is checked.
  f.interval = std::to_string(r.scanInterval);
  f.advancedMenu = r.advancedMenu;
  f.foreColor = r.menuForeColor;
  f.backColor = r.menuBackColor;
  f.stripOnAdd = r.stripOnAdd;
  f.registerVxl = r.registerVxl;
  f.backup = r.backup;
  f.emuQuotes = r.emuQuotes;
  f.emuDosName = r.emuDosName;
  f.emulator = r.emulator;
  f.tempDir = r.tempDir;
  f.emuDefPath = r.emuDefPath;
  f.top = r.optionsTop;
  f.left = r.optionsLeft;
  return f;
}

void TakeOverOptions(const OptionsFields& f, base::SettingsState& s) {
  base::Settings& r = s.record;
  r.advancedMenu = f.advancedMenu;
  r.userPort = f.userPort;
  r.menuForeColor = f.foreColor;
  r.menuBackColor = f.backColor;
  r.stripOnAdd = f.stripOnAdd;
  r.registerVxl = f.registerVxl;
  r.backup = f.backup;
  r.emuQuotes = f.emuQuotes;
  r.emuDosName = f.emuDosName;
  r.scanMethod = f.scanMethod;
  r.emulator = f.emulator;
  // Only what the field's check accepts is taken over, however the dialog was left.
  const auto interval = Decimal(f.interval);
  // CheckInterval has bounded the value to 60000 at most, so the cast to 16 bits loses nothing. An
  // interval of "99" or "abc" takes the default.
  r.scanInterval = interval && !CheckInterval(f.interval) ? static_cast<std::uint16_t>(*interval)
                                                          : base::kDefaultScanInterval;
  r.optionsTop = f.top;
  r.optionsLeft = f.left;
  r.emuDefPath = f.emuDefPath;
  r.tempDir = f.tempDir;
}

void ClearRegistryData(base::SettingsStore& store, bool& registryCleared) {
  // Set before the delete, so the flag stands even if the delete throws.
  registryCleared = true;
  store.DeleteMainKey();
}

}  // namespace veltor::shell
