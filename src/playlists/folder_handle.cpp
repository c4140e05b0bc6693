#include "playlists/folder_handle.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// O_PATH asks for nothing but search permission on the folder itself.
int folder_flags(FolderAccess access) {
  return access == FolderAccess::SearchOnly ? O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                                            : kFolderFlags;
}

// openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS: -1 with errno ENOSYS on kernels
// without it.
int open_beneath(int base, const char* relative, int flags) {
#ifdef SYS_openat2
  open_how how{};
  // Without O_NOFOLLOW: RESOLVE_NO_SYMLINKS refuses a link in every component, the last one
  // too, with ELOOP, where O_NOFOLLOW would turn that into "not a directory".
  how.flags = static_cast<__u64>(flags & ~O_NOFOLLOW);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, base, relative, &how, sizeof how));
#else
  (void)base;
  (void)relative;
  (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

// One real folder directly in `base`. O_NOFOLLOW with O_DIRECTORY refuses a link as "not a
// directory"; it is told apart here so that a link gets the same error as from openat2.
int open_component(int base, const std::string& name, int flags) {
  const int fd = openat(base, name.c_str(), flags);
  if (fd >= 0 || errno != ENOTDIR) {
    return fd;
  }
  struct stat info;
  if (fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
  } else {
    errno = ENOTDIR;
  }
  return -1;
}

// The same as open_beneath, one component at a time; ".." is refused as openat2 refuses it.
int open_by_components(int base, std::string_view relative, int flags) {
  Fd current;
  int at = base;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) {
      end = relative.size();
    }
    const std::string name(relative.substr(start, end - start));
    start = end + 1;
    if (name.empty() || name == ".") {
      continue;
    }
    if (name == "..") {
      errno = EXDEV;
      return -1;
    }
    const int next = open_component(at, name, flags);
    if (next < 0) {
      return -1;
    }
    current = Fd(next);
    at = current.get();
  }
  if (at == base) {
    // Nothing but "." was asked for: the base itself, as its own descriptor.
    return fcntl(base, F_DUPFD_CLOEXEC, 0);
  }
  return current.release();
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

Expected<OpenFolder> open_headphones_folder(const std::filesystem::path& root,
                                            FolderAccess access) {
  const int fd = open(root.c_str(), folder_flags(access) & ~O_NOFOLLOW);
  if (fd < 0) {
    return os_error(errno);
  }
  return OpenFolder{Fd(fd), root};
}

Expected<OpenFolder> open_folder_below(const OpenFolder& base, std::string_view relative,
                                       FolderWalk walk, FolderAccess access) {
  const std::filesystem::path path = base.path / relative;
  const std::string name(relative);
  const int flags = folder_flags(access);
  int fd = -1;
  if (walk == FolderWalk::Best) {
    fd = open_beneath(base.fd.get(), name.c_str(), flags);
  }
  // ENOSYS: an older kernel; EPERM: a sandbox that filters system calls it does not know.
  if (walk == FolderWalk::PerComponent || (fd < 0 && (errno == ENOSYS || errno == EPERM))) {
    fd = open_by_components(base.fd.get(), relative, flags);
  }
  if (fd < 0) {
    return io_error_with_path(os_error(errno), path);
  }
  return OpenFolder{Fd(fd), path};
}

}  // namespace velmora
