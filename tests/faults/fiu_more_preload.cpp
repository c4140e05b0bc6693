// More libfiu points, for the calls that libfiu's own POSIX preload library does not wrap:
// the descriptor-relative calls the writing procedures make below the headphones folder.
// Preloaded after libfiu's library; each wrapper asks libfiu whether its point fails and, if
// so, fails with the errno the test armed, as libfiu's wrappers do.
//
//   posix/io/oc/openat     openat, openat64
//   posix/io/dir/mkdirat   mkdirat
//   posix/io/dir/unlinkat  unlinkat
//   posix/io/stat/fstat    fstat, fstat64
//   posix/io/stat/fstatat  fstatat, fstatat64
//
// openat2 has no libc wrapper (it is reached through syscall()), so it is faulted by strace.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#define FIU_ENABLE 1
#include <fiu.h>

namespace {

// Calls made while libfiu itself decides are never failed.
thread_local bool deciding = false;

bool fails(const char* point) {
  if (deciding) {
    return false;
  }
  deciding = true;
  const bool failed = fiu_fail(point) != 0;
  const int error = failed ? static_cast<int>(reinterpret_cast<intptr_t>(fiu_failinfo())) : 0;
  deciding = false;
  if (failed) {
    errno = error;
  }
  return failed;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenAt = int (*)(int, const char*, int, ...);
using FStat = int (*)(int, struct stat*);
using FStatAt = int (*)(int, const char*, struct stat*, int);

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  static const auto real = next<OpenAt>("openat");
  return fails("posix/io/oc/openat") ? -1 : real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  static const auto real = next<OpenAt>("openat64");
  return fails("posix/io/oc/openat") ? -1 : real(folder, path, flags, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
  static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
  return fails("posix/io/dir/mkdirat") ? -1 : real(folder, path, mode);
}

int unlinkat(int folder, const char* path, int flags) {
  static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
  return fails("posix/io/dir/unlinkat") ? -1 : real(folder, path, flags);
}

int fstat(int fd, struct stat* info) {
  static const auto real = next<FStat>("fstat");
  return fails("posix/io/stat/fstat") ? -1 : real(fd, info);
}

int fstat64(int fd, struct stat64* info) {
  static const auto real = next<int (*)(int, struct stat64*)>("fstat64");
  return fails("posix/io/stat/fstat") ? -1 : real(fd, info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) {
  static const auto real = next<FStatAt>("fstatat");
  return fails("posix/io/stat/fstatat") ? -1 : real(folder, path, info, flags);
}

int fstatat64(int folder, const char* path, struct stat64* info, int flags) {
  static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  return fails("posix/io/stat/fstatat") ? -1 : real(folder, path, info, flags);
}

}  // extern "C"
