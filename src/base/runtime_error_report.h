#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"

namespace veltor::base {

enum class RuntimeErrorKind : std::uint8_t {
  kInputOutput,
  kStackOverflow,
  kOutOfMemory,
  kPrivilegedInstruction,
  kOther,
};

struct RuntimeErrorInfo {
  RuntimeErrorKind kind = RuntimeErrorKind::kOther;
  std::string className;  // the error's type name, shown in the status block
  std::string message;
};

// What a caught exception was: FileError is an input/output error, bad_alloc running out of
// memory, PortAccessError a refused port access; anything else is just "other".
RuntimeErrorInfo DescribeException(std::exception_ptr error);

// The short activity line for an error kind, if it has one.
std::optional<std::string> ShortMessageFor(RuntimeErrorKind kind);

// The counts the status block reports. Each subsystem that owns one fills it in; until then they
// read 0.
struct RuntimeStatus {
  std::int32_t searchDirCount = 0;
  std::int32_t romCount = 0;
  std::int32_t catalogueSizeEntries = 0;
  std::int32_t multiRomRowCount = 0;
  std::int32_t multiRomSizeEntries = 0;
  std::int32_t selectedRom = 0;
  std::int32_t selectedMultiRomRow = 0;
  std::int32_t cacheEntries = 0;
  std::int32_t patchDefinitions = 0;
  std::int32_t patchesOfSelectedGame = 0;
  std::int32_t activePatches = 0;
  std::int32_t titleDatabaseEntries = 0;
  std::int32_t nextPatchId = 0;
  std::int32_t lastEepromType = 0;
};

class RuntimeStatusProvider {
 public:
  virtual ~RuntimeStatusProvider() = default;
  virtual RuntimeStatus CurrentStatus() const = 0;
};

// The blocking error box of debug level 2.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void ShowError(std::string_view text) = 0;
};

// The lines appended to the debug file for one error.
std::vector<std::string> RuntimeStatusBlock(const RuntimeErrorInfo& error,
                                            const RuntimeStatus& status);

// The last resort for errors that no operation handled: counts them, shows them at debug level
// 2, writes the status block to the debug file and logs a short line for the four known kinds.
// It never ends the program; the interrupted operation is simply not resumed.
class RuntimeErrorReport {
 public:
  explicit RuntimeErrorReport(ActivityLog& log, const RuntimeStatusProvider* status = nullptr,
                              ErrorBox* errorBox = nullptr)
      : log_(log), status_(status), errorBox_(errorBox) {}

  void SetStatusProvider(const RuntimeStatusProvider* status) { status_ = status; }
  void SetErrorBox(ErrorBox* errorBox) { errorBox_ = errorBox; }

  void ReportRuntimeError(const RuntimeErrorInfo& error);
  void ReportRuntimeError(std::exception_ptr error) {
    ReportRuntimeError(DescribeException(error));
  }

  std::int32_t RuntimeErrorCount() const { return count_; }
  // "VELTOR end. N Runtime-error(s) occured."
  std::string ClosingLine() const;

 private:
  ActivityLog& log_;
  const RuntimeStatusProvider* status_;
  ErrorBox* errorBox_;
  std::int32_t count_ = 0;
  bool reporting_ = false;
};

}  // namespace veltor::base
