#include "playlists/sandbox_folders.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "playlists/device_names.hpp"
#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

// Every folder of the headphones is opened with these; O_PATH asks for nothing but search
// permission on the folder itself.
int folder_flags(FolderAccess access) {
  const int mode = access == FolderAccess::SearchOnly ? O_PATH : O_RDONLY;
  return mode | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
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
int open_component(int base, const char* name, int flags) {
  const int fd = openat(base, name, flags);
  if (fd >= 0 || errno != ENOTDIR) {
    return fd;
  }
  struct stat info;
  if (fstatat(base, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
  } else {
    errno = ENOTDIR;
  }
  return -1;
}

// The same as open_beneath, one component at a time; ".." is refused as openat2 refuses it.
// The last component is opened from `relative` itself, so a single name costs no copy.
int open_by_components(int base, const char* relative, int flags) {
  Fd current;
  int at = base;
  std::string copy;
  for (;;) {
    const char* slash = strchr(relative, '/');
    const char* name = relative;
    if (slash != nullptr) {
      copy.assign(relative, slash);
      name = copy.c_str();
    }
    if (strcmp(name, "..") == 0) {
      errno = EXDEV;
      return -1;
    }
    if (name[0] != '\0' && strcmp(name, ".") != 0) {
      const int next = open_component(at, name, flags);
      if (next < 0) {
        return -1;
      }
      current = Fd(next);
      at = current.get();
    }
    if (slash == nullptr) {
      break;
    }
    relative = slash + 1;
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

DirHandle::~DirHandle() {
  if (dir_ != nullptr) {
    closedir(dir_);
  }
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

Expected<OpenFolder> open_folder_by_path(const std::filesystem::path& path, FolderAccess access) {
  const int fd = open(path.c_str(), folder_flags(access) & ~O_NOFOLLOW);
  if (fd < 0) {
    return os_error(errno);
  }
  return OpenFolder{Fd(fd), path};
}

int open_folder_beneath(int base, const char* relative, FolderWalk walk, FolderAccess access) {
  const int flags = folder_flags(access);
  if (walk == FolderWalk::Best) {
    const int fd = open_beneath(base, relative, flags);
    // ENOSYS: an older kernel; EPERM: a sandbox that filters system calls it does not know.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
      return fd;
    }
  }
  return open_by_components(base, relative, flags);
}

Expected<OpenFolder> open_folder_below(const OpenFolder& base, std::string_view relative,
                                       FolderWalk walk, FolderAccess access) {
  const std::filesystem::path path = base.path / relative;
  const std::string name(relative);
  const int fd = open_folder_beneath(base.fd.get(), name.c_str(), walk, access);
  if (fd < 0) {
    return io_error_with_path(os_error(errno), path);
  }
  return OpenFolder{Fd(fd), path};
}

Expected<OpenFolder> open_system_folder(const OpenFolder& headphones, FolderAccess access) {
  return open_folder_below(headphones, kSystemFolder, FolderWalk::Best, access);
}

Expected<HeadphonesFolders> open_headphones_and_system(const std::filesystem::path& root) {
  Expected<OpenFolder> headphones = open_folder_by_path(root);
  if (!headphones) {
    return std::move(headphones).error();
  }
  Expected<OpenFolder> system = open_system_folder(*headphones);
  if (!system) {
    return std::move(system).error();
  }
  return HeadphonesFolders{std::move(*headphones), std::move(*system)};
}

}  // namespace velmora
