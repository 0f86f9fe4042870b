/*
 * Turns the errno of a failed C call into one of the program's I/O error numbers and throws it
 * with a readable message.
 */
#include "base/errors.h"

#include <cerrno>
#include <cstring>

namespace veltor::base {

int IoErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return io_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return io_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return io_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return io_error::kAccessDenied;
    case EBADF:
      return io_error::kFileNotOpen;
    default:
      // ENOSPC, for one, has no case above: it gives 101 while writing and 100 while reading.
      return writing ? io_error::kDiskWriteError : io_error::kDiskReadError;
  }
}

void ThrowFileError(int err, bool writing, const std::string& what, const std::string& path) {
  std::string message = what + " " + path;
  // With zero the message ends at the path.
  if (err != 0) {
    message += ": ";
    message += std::strerror(err);
  }
  throw FileError(IoErrorFromErrno(err, writing), message);
}

}  // namespace veltor::base
