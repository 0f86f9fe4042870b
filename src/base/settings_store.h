#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/damaged_file.h"

namespace veltor::base {

// A stored value: a 32-bit number or a text, as the registry keeps them.
using SettingValue = std::variant<std::int32_t, std::string>;

inline constexpr std::string_view kSearchDirsKey = "SearchDirs";
inline constexpr std::string_view kColumnWidthsKey = "ColumnWidths";

// The program's key with its two subkeys (subkey "" is the main key), and the one value of
// another tool that is read as a default. Writes may be buffered until Save.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<SettingValue> Read(std::string_view subkey,
                                           std::string_view name) const = 0;
  virtual void Write(std::string_view subkey, std::string_view name, SettingValue value) = 0;
  // Creates an (empty) subkey when it is missing.
  virtual void CreateKey(std::string_view subkey) = 0;
  // "FilePath" of the other tool's settings, never created or written.
  virtual std::optional<std::string> ForeignFilePath() const = 0;
  // Removes the main key with its subkeys.
  virtual void DeleteMainKey() = 0;
  // Makes the writes lasting; false when the store cannot be written (defaults then simply are
  // not kept).
  virtual bool Save() = 0;
  // Why the last Save failed ("Cannot write <file>: <reason>"), for the report.
  virtual std::string LastSaveError() const { return {}; }
  // The stored settings' file when it was there but could not be read whole, and what of it
  // was dropped.
  virtual std::optional<DamagedFile> Damaged() const { return std::nullopt; }
};

// Values in memory, with the order of every write kept for inspection.
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<SettingValue> Read(std::string_view subkey, std::string_view name) const override;
  void Write(std::string_view subkey, std::string_view name, SettingValue value) override;
  void CreateKey(std::string_view subkey) override { keys_[std::string(subkey)]; }
  std::optional<std::string> ForeignFilePath() const override { return foreignFilePath; }
  void DeleteMainKey() override { keys_.clear(); }
  bool Save() override { return saveSucceeds; }

  // Subkey, then value names in the order they were first written.
  std::vector<std::string> Names(std::string_view subkey) const;
  const std::vector<std::string>& WriteLog() const { return writeLog_; }
  void ClearWriteLog() { writeLog_.clear(); }
  bool HasKey(std::string_view subkey) const { return keys_.count(std::string(subkey)) != 0; }

  std::optional<std::string> foreignFilePath;
  bool saveSucceeds = true;

 protected:
  struct Key {
    std::vector<std::string> order;
    std::map<std::string, SettingValue, std::less<>> values;
  };
  std::map<std::string, Key, std::less<>> keys_;
  std::vector<std::string> writeLog_;  // "subkey\name" of each write
};

// The console's store: a text file in the program folder in the registry-export style
//   [Software\VELTOR\SearchDirs]
//   "NrSearchDirs"=dword:00000001
//   "SearchDir1"="/home/ada/roms"
// with the other tool's FilePath read from its own settings file (the [General] section of an
// INI file). Save replaces the file atomically.
class IniSettingsStore final : public MemorySettingsStore {
 public:
  IniSettingsStore(std::filesystem::path file, std::filesystem::path foreignFile);
  bool Save() override;
  std::string LastSaveError() const override { return lastSaveError_; }
  // Forgets every write since the file was read (the defaults a reading stores, say) and reads
  // the file again.
  void Reload();
  // Deleting the key is immediate, as it is in a registry: the file goes at once.
  void DeleteMainKey() override;

  static std::string Serialize(const MemorySettingsStore& store,
                               const std::vector<std::string>& subkeys);
  // Answers how many lines were no setting (neither blank, a key's heading nor a value).
  int Parse(std::string_view text);
  std::optional<DamagedFile> Damaged() const override { return damaged_; }

 private:
  std::filesystem::path file_;
  std::string lastSaveError_;
  std::optional<std::string> onDisk_;  // the file's text as last read or written
  std::optional<DamagedFile> damaged_;
};

}  // namespace veltor::base
