/*
 * Turns an exception that no operation handled into a counted report for the user and the debug
 * file. DescribeException reduces it to a kind, a type name and a message; ReportRuntimeError then
 * passes these to the error box, the status block and the short activity line, in that order, as
 * far as the debug level and the kind allow. The count it keeps ends up in ClosingLine, so that
 * line belongs after the last report.
 */
#include "base/runtime_error_report.h"

#include <new>

#include "base/errors.h"

namespace veltor::base {

RuntimeErrorInfo DescribeException(std::exception_ptr error) {
  try {
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty one is answered below as
    // unknown. The handlers are tried from top to bottom, which is why std::exception stands after
    // bad_alloc, a class derived from it.
    if (error) std::rethrow_exception(error);
    return {RuntimeErrorKind::kOther, "UnknownError", "unknown error"};
  } catch (const FileError& e) {
    return {RuntimeErrorKind::kInputOutput, "FileError", e.what()};
  } catch (const PortAccessError& e) {
    return {RuntimeErrorKind::kPrivilegedInstruction, "PortAccessError", e.what()};
  } catch (const std::bad_alloc& e) {
    return {RuntimeErrorKind::kOutOfMemory, "std::bad_alloc", e.what()};
  } catch (const std::exception& e) {
    return {RuntimeErrorKind::kOther, "std::exception", e.what()};
  } catch (...) {
    return {RuntimeErrorKind::kOther, "UnknownError", "unknown error"};
  }
}

std::optional<std::string> ShortMessageFor(RuntimeErrorKind kind) {
  switch (kind) {
    case RuntimeErrorKind::kInputOutput:
      return "I/O Error";
    case RuntimeErrorKind::kStackOverflow:
      return "ERROR: Stack overflow.";
    case RuntimeErrorKind::kOutOfMemory:
      return "ERROR: Out of memory.";
    case RuntimeErrorKind::kPrivilegedInstruction:
      return "ERROR: Invalid port access.";
    case RuntimeErrorKind::kOther:
      break;
  }
  return std::nullopt;
}

std::vector<std::string> RuntimeStatusBlock(const RuntimeErrorInfo& error, const RuntimeStatus& s) {
  auto n = [](std::int32_t v) { return std::to_string(v); };
  return {
      std::string(40, '-'),
      "Runtime Error : " + error.message,
      "STATUS: Error Code           :" + error.className,
      "        Nr of Searchdirs     :" + n(s.searchDirCount),
      "        Nr of ROMs           :" + n(s.romCount),
      "        Entries add. data    :" + n(s.catalogueSizeEntries),
      "        Nr of ROMs in MRL    :" + n(s.multiRomRowCount),
      "        Entries add. data MRL:" + n(s.multiRomSizeEntries),
      "        Selected ROM         :" + n(s.selectedRom),
      "        Selected ROM in MRL  :" + n(s.selectedMultiRomRow),
      "        Cache entries        :" + n(s.cacheEntries),
      "        Nr of patches        :" + n(s.patchDefinitions),
      "        Nr patches sel game  :" + n(s.patchesOfSelectedGame),
      "        Nr patches active    :" + n(s.activePatches),
      "        Nr entries INI-cache :" + n(s.titleDatabaseEntries),
      "        Patch ID             :" + n(s.nextPatchId),
      "        Last EEPROM type     :" + n(s.lastEepromType),
  };
}

void RuntimeErrorReport::ReportRuntimeError(const RuntimeErrorInfo& error) {
  ++count_;
  // An error raised while reporting (a failing error box, say) is only counted: the report
  // must never recurse into itself.
  if (reporting_) return;
  reporting_ = true;
  try {
    if (log_.DebugLevel() == 2 && errorBox_ != nullptr) {
      errorBox_->ShowError(error.className + ": " + error.message);
    }
    if (log_.Debugging()) {
      // Without a provider the block is still written, with its counts at 0.
      const RuntimeStatus status = status_ != nullptr ? status_->CurrentStatus() : RuntimeStatus{};
      for (const auto& line : RuntimeStatusBlock(error, status)) log_.LogDebug(line);
    }
    if (auto shortMessage = ShortMessageFor(error.kind)) log_.LogActivity(*shortMessage);
  } catch (...) {
    // A throw from the box, the provider or the log is swallowed and counted as an error of its
    // own, so one report can raise the count by two.
    ++count_;
  }
  // Reached after a throw as well, since the handler above lets nothing out; left set, the flag
  // would reduce later reports to mere counting.
  reporting_ = false;
}

std::string RuntimeErrorReport::ClosingLine() const {
  return "VELTOR end. " + std::to_string(count_) + " Runtime-error(s) occured.";
}

}  // namespace veltor::base
