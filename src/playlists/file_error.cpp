/*
 * Turns an errno value into a FileError: kind_of_errno sorts the codes that callers test for into
 * ErrorKind, folding EACCES with EPERM and ENOSPC with EDQUOT and sending any other code to Other,
 * and os_error adds the system's message and the number.
 */
#include "playlists/file_error.hpp"

#include <errno.h>
#include <string.h>

#include <fmt/format.h>

namespace velmora {
namespace {

ErrorKind kind_of_errno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::PermissionDenied;
    case EEXIST:
      return ErrorKind::AlreadyExists;
    case EINTR:
      return ErrorKind::Interrupted;
    case ENOTDIR:
      return ErrorKind::NotADirectory;
    case EISDIR:
      return ErrorKind::IsADirectory;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::StorageFull;
    case EROFS:
      return ErrorKind::ReadOnlyFilesystem;
    case EINVAL:
      return ErrorKind::InvalidInput;
    case ENOMEM:
      return ErrorKind::OutOfMemory;
    default:
      return ErrorKind::Other;
  }
}

}  // namespace

FileError os_error(int errno_value) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may not be the buffer.
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  // On Linux, ENOENT gives NotFound with the text "No such file or directory (os error 2)".
  return FileError{kind_of_errno(errno_value),
                   fmt::format("{} (os error {})", message, errno_value)};
}

}  // namespace velmora
