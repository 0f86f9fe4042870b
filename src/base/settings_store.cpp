/*
 * Keeps settings in memory by subkey and name, and stores them as text in the style of a registry
 * export. Reload fills the maps by way of Parse, which uses the same Write as the callers; Save
 * turns them back into text with Serialize and replaces the file. Quote and Unquote are the two
 * directions of one escaping rule and must change together. onDisk_ holds the file's text as last
 * read or written, and lets Save tell whether there is anything to do.
 */
#include "base/settings_store.h"

#include <cstdio>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/text_file.h"

namespace veltor::base {

std::optional<SettingValue> MemorySettingsStore::Read(std::string_view subkey,
                                                      std::string_view name) const {
  const auto key = keys_.find(subkey);
  if (key == keys_.end()) return std::nullopt;
  const auto value = key->second.values.find(name);
  if (value == key->second.values.end()) return std::nullopt;
  return value->second;
}

void MemorySettingsStore::Write(std::string_view subkey, std::string_view name,
                                SettingValue value) {
  Key& key = keys_[std::string(subkey)];
  const auto [it, inserted] = key.values.insert_or_assign(std::string(name), std::move(value));
  // Only a new name joins the order; an overwritten value keeps its place, so the saved lines do
  // not move around and an unchanged set gives the same text.
  if (inserted) key.order.push_back(it->first);
  writeLog_.push_back(std::string(subkey) + "\\" + std::string(name));
}

std::vector<std::string> MemorySettingsStore::Names(std::string_view subkey) const {
  const auto key = keys_.find(subkey);
  return key == keys_.end() ? std::vector<std::string>{} : key->second.order;
}

namespace {

constexpr std::string_view kRoot = "Software\\VELTOR";

// Line breaks become the two characters \r or \n, since the file is read line by line; C:\roms is
// written as "C:\\roms".
std::string Quote(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\r' || c == '\n') {
      q += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    q += c;
  }
  return q + "\"";
}

// Reads a quoted text starting at s[0] == '"'; answers the text and where it ended.
std::optional<std::string> Unquote(std::string_view s, std::size_t& end) {
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    // A backslash as the very last character escapes nothing and is taken as it is; the text then
    // has no closing quote and the answer is nullopt, with end untouched.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
    } else if (s[i] == '"') {
      end = i + 1;
      return out;
    } else {
      out += s[i];
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadForeign(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  try {
    lines = ReadTextLines(file, file_limit::kSettings);
  } catch (const FileError&) {
    return std::nullopt;
  }
  bool general = false;
  for (const auto& line : lines) {
    if (!line.empty() && line[0] == '[') {
      general = line == "[General]";
    } else if (general && line.rfind("FilePath=", 0) == 0) {
      std::string value = line.substr(9);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        // A quoted value that does not parse is kept with its quotes.
        std::size_t end = 0;
        if (auto text = Unquote(value, end)) value = *text;
      }
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::filesystem::path file, std::filesystem::path foreignFile)
    : file_(std::move(file)) {
  // Read once here; Reload does not look at the foreign file again.
  foreignFilePath = ReadForeign(foreignFile);
  Reload();
}

void IniSettingsStore::Reload() {
  keys_.clear();
  onDisk_.reset();
  damaged_.reset();
  try {
    std::string text = ReadFileBytes(file_, file_limit::kSettings);
    const int dropped = Parse(text);
    if (dropped > 0) {
      damaged_ =
          DamagedFile{file_, dropped == 1 ? std::string("1 line that is no setting")
                                          : std::to_string(dropped) + " lines that are no setting"};
    }
    // Set only after a successful read. After a failed one it stays empty, so the next Save that
    // has keys to store does not skip the writing.
    onDisk_ = std::move(text);
  } catch (const FileError&) {
    // No stored settings yet, or none readable: every value starts at its default. A file that
    // is there but cannot be read is kept before the defaults replace it.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::status(file_, ec))) {
      damaged_ = DamagedFile{file_, "every stored setting"};
    }
  }
  // Parse goes through Write and so fills the log; clearing it leaves only the writes made after
  // loading.
  ClearWriteLog();
}

int IniSettingsStore::Parse(std::string_view text) {
  std::optional<std::string> subkey;
  int dropped = 0;
  for (const auto& line : SplitTextLines(text)) {
    if (line.empty()) continue;
    if (line[0] == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      if (name == kRoot) {
        subkey = "";
      } else if (name.rfind(std::string(kRoot) + "\\", 0) == 0) {
        subkey = name.substr(kRoot.size() + 1);
      } else {
        subkey.reset();
      }
      // Creates the key even if no value follows, so an empty section such as that of the column
      // widths is still known after loading.
      if (subkey) keys_[*subkey];
      continue;
    }
    std::size_t end = 0;
    const auto name = line[0] == '"' ? Unquote(line, end) : std::nullopt;
    // Here end points just past the closing quote, where the equals sign must follow at once.
    if (!name || end >= line.size() || line[end] != '=') {
      ++dropped;
      continue;
    }
    const std::string_view value = std::string_view(line).substr(end + 1);
    bool read = false;
    if (value.rfind("dword:", 0) == 0) {
      unsigned long number = 0;
      // At most eight hex digits are read. The casts through 32 bits restore negative numbers:
      // ffffffff becomes -1, 0000012c becomes 300.
      if (std::sscanf(std::string(value.substr(6)).c_str(), "%8lx", &number) == 1) {
        read = true;
        if (subkey) {
          Write(*subkey, *name, static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
        }
      }
    } else if (!value.empty() && value[0] == '"') {
      std::size_t textEnd = 0;
      if (auto quoted = Unquote(value, textEnd)) {
        read = true;
        if (subkey) Write(*subkey, *name, *quoted);
      }
    }
    if (!read) ++dropped;  // a value of another key is passed over, but it is a value
  }
  return dropped;
}

std::string IniSettingsStore::Serialize(const MemorySettingsStore& store,
                                        const std::vector<std::string>& subkeys) {
  std::vector<std::string> lines;
  for (const auto& subkey : subkeys) {
    // The caller's list fixes the order of the sections; a key that does not exist gets none.
    if (!store.HasKey(subkey)) continue;
    lines.push_back("[" + std::string(kRoot) + (subkey.empty() ? "" : "\\" + subkey) + "]");
    for (const auto& name : store.Names(subkey)) {
      const SettingValue value = *store.Read(subkey, name);
      if (const auto* n = std::get_if<std::int32_t>(&value)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(*n));
        lines.push_back(Quote(name) + "=dword:" + hex);
      } else {
        lines.push_back(Quote(name) + "=" + Quote(std::get<std::string>(value)));
      }
    }
    lines.emplace_back();
  }
  return JoinTextLines(lines);
}

void IniSettingsStore::DeleteMainKey() {
  MemorySettingsStore::DeleteMainKey();
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

bool IniSettingsStore::Save() {
  lastSaveError_.clear();
  try {
    if (keys_.empty()) {
      std::error_code ec;
      std::filesystem::remove(file_, ec);
      // Removing a file that does not exist sets no error, so an empty store with no file counts
      // as saved.
      if (ec) lastSaveError_ = "Cannot remove " + file_.string() + ": " + ec.message();
      if (!ec) onDisk_.reset();
      return !ec;
    }
    std::string text =
        Serialize(*this, {"", std::string(kSearchDirsKey), std::string(kColumnWidthsKey)});
    // What the file already says is not written again: a console command that changed no
    // setting leaves the file (and whatever another program wrote there since) alone.
    if (onDisk_ && *onDisk_ == text) return true;
    // The remembered text changes only after the write has succeeded; a FileError leaves the old
    // one there, so the next Save tries again.
    WriteFileAtomically(file_, text);
    onDisk_ = std::move(text);
    return true;
  } catch (const FileError& e) {
    lastSaveError_ = e.what();
    return false;
  }
}

}  // namespace veltor::base
