#include "playlists/file_helpers.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "playlists/device_names.hpp"
#include "playlists/text_display.hpp"

namespace velmora {
namespace {

// Writes every byte, retrying short and interrupted writes.
Status write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    const ssize_t written = write(fd, data, remaining);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_error(errno);
    }
    if (written == 0) {
      return FileError{ErrorKind::WriteZero, "failed to write whole buffer"};
    }
    data += written;
    remaining -= static_cast<std::size_t>(written);
  }
  return {};
}

Status write_and_sync(int fd, std::string_view bytes) {
  Status written = write_all(fd, bytes);
  if (!written) {
    return written;
  }
  if (fsync(fd) != 0) {
    return os_error(errno);
  }
  return {};
}

// O_NOFOLLOW: a link planted on the headphones must not redirect the write elsewhere.
// O_NONBLOCK: opening a FIFO must not wait for a reader. No O_TRUNC: nothing is cut before the
// file is known to be a regular one.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileError not_a_regular_file() {
  return FileError{ErrorKind::InvalidInput, "not a regular file"};
}

FileError too_large(std::uint64_t size) {
  return FileError{
      ErrorKind::InvalidData,
      fmt::format("the file is larger than {} MiB ({} bytes or more)", kMaxReadBytes >> 20, size)};
}

// Refuses, before it is opened, an entry that is there and is neither a regular file, a folder
// nor a link: opening a device node or a FIFO may itself do something. Folders and links are
// left to the open, which refuses them with the system's own error; the descriptor is checked
// again after the open, since the entry may change in between.
Status refuse_special_entry(int folder, const char* name, int flags) {
  struct stat info;
  if (fstatat(folder, name, &info, flags) != 0) {
    return {};  // missing or not to be looked at: the open says what it is
  }
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
    return {};
  }
  return not_a_regular_file();
}

FileError has_other_names() {
  return FileError{ErrorKind::InvalidInput, "the file has other names (hard links)"};
}

// A regular file that has other names (hard links; a copy of the headphones kept on the
// computer's disk beside a snapshot may have them) is not rewritten through them: its name is
// removed and a new file made in its place, so that the other names keep their bytes. Nothing
// is moved or written under another name. Whatever the program rewrites was backed up before, so
// a failure between the removal and the creation loses nothing that the backup does not hold.
// Gives the new file's descriptor, -1 with errno set on failure.
int replace_linked_file(int folder, const char* name, mode_t mode) {
  if (unlinkat(folder, name, 0) != 0) {
    return -1;
  }
  return openat(folder, name, kWriteFlags | O_EXCL, mode & 0777);
}

// Opens the file `name` in `folder` (AT_FDCWD for a path) for writing, then checks, cuts,
// writes and flushes it. Every failure before the first byte concerns making the file and so
// names it.
Status write_opened(int folder, const char* name, const std::filesystem::path& path,
                    std::string_view bytes) {
  Fd fd(openat(folder, name, kWriteFlags, 0666));
  if (fd.get() < 0) {
    return io_error_with_path(os_error(errno), path);
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) {
    return io_error_with_path(os_error(errno), path);
  }
  if (!S_ISREG(info.st_mode)) {
    return io_error_with_path(not_a_regular_file(), path);
  }
  if (info.st_nlink > 1) {
    fd = Fd();
    fd = Fd(replace_linked_file(folder, name, info.st_mode));
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
      return io_error_with_path(os_error(errno), path);
    }
    if (info.st_nlink > 1) {
      return io_error_with_path(has_other_names(), path);  // linked again meanwhile
    }
  }
  if (ftruncate(fd.get(), 0) != 0) {
    return io_error_with_path(os_error(errno), path);
  }
  Status result = write_and_sync(fd.get(), bytes);
  // On Linux the descriptor is gone even when close reports EINTR, and the bytes were flushed
  // already; any other failing close after a good write means they may not be safe.
  if (close(fd.release()) != 0 && errno != EINTR && result) {
    return os_error(errno);
  }
  return result;
}

struct ReadFailure {
  FileError error;
  bool refusal = false;  // the program's own refusal rather than the system's read error
};

// Reads a file opened for reading: only a regular file, at most kMaxReadBytes, in one
// allocation of the size it has now; a file that grows meanwhile is followed up to the cap.
Expected<std::string> read_opened(int fd, ReadFailure* failure = nullptr) {
  auto fail = [failure](FileError error, bool refusal) -> Expected<std::string> {
    if (failure != nullptr) {
      *failure = ReadFailure{error, refusal};
    }
    return error;
  };
  struct stat info;
  if (fstat(fd, &info) != 0) {
    return fail(os_error(errno), false);
  }
  if (S_ISDIR(info.st_mode)) {
    return fail(os_error(EISDIR), false);
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(not_a_regular_file(), true);
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kMaxReadBytes) {
    return fail(too_large(size), true);
  }
  std::string content;
  std::size_t got = 0;
  try {
    content.resize(static_cast<std::size_t>(size));
    while (true) {
      if (got == content.size()) {
        // Full as far as fstat said: one small read tells whether it grew since.
        char more[4096];
        const ssize_t extra = read(fd, more, sizeof more);
        if (extra < 0 && errno == EINTR) {
          continue;
        }
        if (extra < 0) {
          return fail(os_error(errno), false);
        }
        if (extra == 0) {
          break;
        }
        if (got + static_cast<std::size_t>(extra) > kMaxReadBytes) {
          return fail(too_large(got + static_cast<std::size_t>(extra)), true);
        }
        content.append(more, static_cast<std::size_t>(extra));
        got = content.size();
        continue;
      }
      const ssize_t n = read(fd, content.data() + got, content.size() - got);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return fail(os_error(errno), false);
      }
      if (n == 0) {
        break;  // shrank while we read
      }
      got += static_cast<std::size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    return fail(os_error(ENOMEM), false);
  }
  content.resize(got);
  return content;
}

// The regular files of an open folder. The listing works on a second descriptor, rewound, so
// that the folder's own descriptor stays as it was and a folder can be listed again.
Expected<std::vector<std::string>> list_opened(int folder, const std::filesystem::path& path) {
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return io_error_with_path(os_error(errno), path);
  }
  DirHandle dir(fdopendir(copy));
  if (dir.get() == nullptr) {
    const int error = errno;
    close(copy);
    return io_error_with_path(os_error(error), path);
  }
  rewinddir(dir.get());
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        return os_error(errno);
      }
      break;
    }
    if (is_dot_entry(entry->d_name)) {
      continue;
    }
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
          continue;  // removed while we were listing
        }
        return os_error(errno);
      }
      regular = S_ISREG(info.st_mode);
    }
    if (regular) {
      names.emplace_back(entry->d_name);
    }
  }
  return names;
}

}  // namespace

FileError io_error_with_path(FileError error, const std::filesystem::path& path) {
  return FileError{error.kind, fmt::format("{}: {}", display_path(path), error.text)};
}

FileError json_error_with_path(JsonError error, const std::filesystem::path& path) {
  const ErrorKind kind = error.out_of_memory  ? ErrorKind::OutOfMemory
                         : error.end_of_input ? ErrorKind::UnexpectedEof
                                              : ErrorKind::InvalidData;
  // The message becomes the text in place, not through text(): it may be as long as the file,
  // and every copy of it costs as much memory.
  std::string text = std::move(error.message);
  text.insert(0, fmt::format("{}: ", display_path(path)));
  fmt::format_to(std::back_inserter(text), " at line {} column {}", error.line, error.column);
  return FileError{kind, std::move(text)};
}

Status write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  if (Status plain = refuse_special_entry(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW); !plain) {
    return io_error_with_path(std::move(plain).error(), path);
  }
  return write_opened(AT_FDCWD, path.c_str(), path, bytes);
}

Status write_file_synced(const OpenFolder& folder, const std::string& name,
                         std::string_view bytes) {
  if (Status plain = refuse_special_entry(folder.fd.get(), name.c_str(), AT_SYMLINK_NOFOLLOW);
      !plain) {
    return io_error_with_path(std::move(plain).error(), folder.path / name);
  }
  return write_opened(folder.fd.get(), name.c_str(), folder.path / name, bytes);
}

Expected<std::string> read_file(const std::filesystem::path& path) {
  // Links are followed here: the path is the caller's own, not one found on the headphones.
  if (Status plain = refuse_special_entry(AT_FDCWD, path.c_str(), 0); !plain) {
    return std::move(plain).error();
  }
  const Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    return os_error(errno);
  }
  return read_opened(fd.get());
}

Expected<std::string> read_file_at(const OpenFolder& folder, const std::string& name,
                                   PathInFront path_in_front) {
  const std::filesystem::path path = folder.path / name;
  if (Status plain = refuse_special_entry(folder.fd.get(), name.c_str(), AT_SYMLINK_NOFOLLOW);
      !plain) {
    return io_error_with_path(std::move(plain).error(), path);
  }
  const Fd fd(openat(folder.fd.get(), name.c_str(),
                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  ReadFailure failure;
  if (fd.get() < 0) {
    const int error = errno;
    failure = ReadFailure{os_error(error), error == ELOOP};  // a link is our refusal too
  } else {
    Expected<std::string> content = read_opened(fd.get(), &failure);
    if (content) {
      return content;
    }
  }
  if (failure.refusal || path_in_front == PathInFront::Always) {
    return io_error_with_path(std::move(failure.error), path);
  }
  return std::move(failure.error);
}

Expected<std::vector<std::string>> list_files(const std::filesystem::path& folder) {
  Expected<OpenFolder> opened = open_folder_by_path(folder);
  if (!opened) {
    return io_error_with_path(std::move(opened).error(), folder);
  }
  return list_files(*opened);
}

Expected<std::vector<std::string>> list_files(const OpenFolder& folder) {
  return list_opened(folder.fd.get(), folder.path);
}

Status sync_folder(const OpenFolder& folder) {
  if (fsync(folder.fd.get()) != 0) {
    return os_error(errno);
  }
  return {};
}

bool is_song_index_name(std::string_view name) {
  constexpr std::string_view kIndex = kSongIndexFile;
  if (name.size() != kIndex.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kIndex[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace velmora
