#include "playlists/file_helpers.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "playlists/text_display.hpp"

namespace velmora {
namespace {

bool is_dot_entry(const char* name) {
  return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Closes a folder listing on every way out.
class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  ~DirHandle() {
    if (dir_ != nullptr) {
      closedir(dir_);
    }
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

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

}  // namespace

FileError io_error_with_path(FileError error, const std::filesystem::path& path) {
  return FileError{error.kind, fmt::format("{}: {}", display_path(path), error.text)};
}

FileError json_error_with_path(JsonError error, const std::filesystem::path& path) {
  const ErrorKind kind = error.end_of_input ? ErrorKind::UnexpectedEof : ErrorKind::InvalidData;
  return FileError{kind, fmt::format("{}: {}", display_path(path), error.text())};
}

Status write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  // O_NOFOLLOW: a link planted on the headphones must not redirect the write to a file
  // elsewhere on the computer.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    return io_error_with_path(os_error(errno), path);
  }
  Status result = write_and_sync(fd, bytes);
  // A close that fails after a good write and flush still means the bytes may not be safe.
  if (close(fd) != 0 && result) {
    return os_error(errno);
  }
  return result;
}

Expected<std::string> read_file(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return os_error(errno);
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::string content;
  std::size_t size = 0;
  while (true) {
    if (content.size() - size < kChunk) {
      content.resize(size + kChunk);
    }
    const ssize_t got = read(fd, content.data() + size, content.size() - size);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      const FileError error = os_error(errno);
      close(fd);
      return error;
    }
    if (got == 0) {
      break;
    }
    size += static_cast<std::size_t>(got);
  }
  // Every byte is in memory by now; a failing close of a read-only file loses nothing.
  close(fd);
  content.resize(size);
  return content;
}

Expected<std::vector<std::string>> list_files(const std::filesystem::path& folder) {
  DirHandle dir(opendir(folder.c_str()));
  if (dir.get() == nullptr) {
    return io_error_with_path(os_error(errno), folder);
  }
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
      if (lstat((folder / entry->d_name).c_str(), &info) != 0) {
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

std::vector<std::string> list_backups(const std::filesystem::path& root) {
  const std::filesystem::path backups = root / "PLAYLIST_BACKUPS";
  std::vector<std::string> names;
  DirHandle dir(opendir(backups.c_str()));
  if (dir.get() == nullptr) {
    return names;
  }
  // A failing readdir ends the listing like its end does: what was found is kept.
  while (const dirent* entry = readdir(dir.get())) {
    if (is_dot_entry(entry->d_name)) {
      continue;
    }
    struct stat info;
    if (stat((backups / entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      names.push_back(to_display_text(entry->d_name));
    }
  }
  // std::string compares its bytes as unsigned char, which is the byte order we want.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return b < a; });
  return names;
}

}  // namespace velmora
