#pragma once

#include <string>
#include <utility>

namespace velmora {

// The categories of failure that callers test for. Most come from errno; WriteZero and
// UnexpectedEof are made by the program itself, and so is OutOfMemory when an allocation fails.
enum class ErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidData,
  UnexpectedEof,
  Interrupted,
  WriteZero,
  NotADirectory,
  IsADirectory,
  StorageFull,
  ReadOnlyFilesystem,
  InvalidInput,
  OutOfMemory,
  Other,
};

struct FileError {
  ErrorKind kind = ErrorKind::Other;
  std::string text;
};

// The error of a failed system call: the system's message, then " (os error N)".
FileError os_error(int errno_value);

}  // namespace velmora
