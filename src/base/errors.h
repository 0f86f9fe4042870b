#pragma once

#include <stdexcept>
#include <string>

namespace veltor::base {

// The I/O error numbers the program reports ("IO-Error " + number in the log). They keep the
// classic DOS/Pascal meanings so that users' notes and old logs still read the same.
namespace io_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
}  // namespace io_error

// Maps a C errno value onto the numbers above; anything unknown becomes the read or write
// error of the operation that failed.
int IoErrorFromErrno(int err, bool writing);

// A file error that the operation does not handle itself: it ends the operation and reaches the
// front end's error report. The only exception the core lets cross its interface.
class FileError : public std::runtime_error {
 public:
  FileError(int errorNumber, const std::string& message)
      : std::runtime_error(message), errorNumber_(errorNumber) {}
  int ErrorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

// A port access the system refused (no permission for the port, a device that went away
// mid-transfer at the driver level). Reported like the privileged-instruction fault it stands for.
class PortAccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds a FileError from the errno just set by a failed call: "<what> <path>: <reason>".
[[noreturn]] void ThrowFileError(int err, bool writing, const std::string& what,
                                 const std::string& path);

}  // namespace veltor::base
