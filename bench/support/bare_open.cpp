/*
 * Walks a MUSIC tree with fdopendir, readdir and fstatat to collect (path, last-write time) pairs,
 * and reads whole files, as the plain baseline for opening headphones. walk_top opens the top
 * folder and hands its descriptor to walk, which recurses into subfolders opened relative to their
 * parent. One path string is shared down the recursion and cut back to the current folder's prefix
 * before each name is appended. walk_music returns the pairs, and bare_open adds the bytes of two
 * SYSTEM files to the file count.
 */
#include "support/bare_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {
namespace {

// Shifts Unix seconds to a 1601 base; for example tv_sec 0 and tv_nsec 500 give 11644473600 *
// 10,000,000 + 5.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Lists the folder open at `fd` (and takes it): a directory is known from the listing alone,
// every other entry is fstatat'ed relative to the folder for its time. Subfolders are opened
// relative to it while it stays open; the generated trees are shallow, so the recursion is.
void walk(int fd, std::string& path, WalkedFiles& files) {
  // On success the DIR owns fd and the closing closedir releases it; on failure fd is still ours,
  // so it is closed here.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // The length after the '/' is remembered so that every entry, and every nested walk, can resize
  // back to this folder's prefix before appending.
  path.push_back('/');
  const std::size_t prefix = path.size();
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
      continue;
    }
    // DT_DIR needs no stat; DT_UNKNOWN and every other type fall through to fstatat, which still
    // catches directories that the listing does not mark.
    if (entry->d_type == DT_DIR) {
      subfolders.emplace_back(name);
      continue;
    }
    struct stat st {};
    // An entry that cannot be stat'ed, for example one removed since the listing, is skipped and
    // the walk goes on.
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      subfolders.emplace_back(name);
      continue;
    }
    path.resize(prefix);
    path.append(name);
    files.emplace_back(
        path, (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10'000'000 +
                  st.st_mtim.tv_nsec / 100);
  }
  // Subfolders are walked only after the whole listing, so a folder's files come before those of
  // its subfolders; one that fails to open is skipped.
  for (const std::string& sub : subfolders) {
    const int sub_fd = ::openat(fd, sub.c_str(), kFolderFlags);
    if (sub_fd >= 0) {
      path.resize(prefix);
      path.append(sub);
      walk(sub_fd, path, files);
    }
  }
  ::closedir(dir);
}

void walk_top(const std::filesystem::path& folder, WalkedFiles& files) {
  // The top folder is opened without O_NOFOLLOW, so a link given as the folder itself is followed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  std::string path = folder.native();
  walk(fd, path, files);
}

std::size_t read_whole(const std::filesystem::path& path) {
  return read_whole_at(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

// Retries reads cut short by EINTR and stops at end of file or on an error, so it gives the bytes
// actually read. A failed fstat or an empty file reads nothing and gives 0.
std::size_t read_whole_at(int folder, const char* name, int flags) {
  const int fd = ::openat(folder, name, flags);
  if (fd < 0) {
    return 0;
  }
  struct stat st {};
  std::size_t done = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    const auto bytes = std::make_unique_for_overwrite<char[]>(size);
    while (done < size) {
      const ssize_t n = ::read(fd, bytes.get() + done, size - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return done;
}

WalkedFiles walk_music(const std::filesystem::path& folder) {
  WalkedFiles files;
  walk_top(folder, files);
  return files;
}

// Files walked plus the bytes of both files; each file that cannot be opened adds 0.
std::size_t bare_open(const std::filesystem::path& root) {
  WalkedFiles files;
  walk_top(root / "MUSIC", files);
  // A missing PL.TXT simply fails to open.
  return files.size() + read_whole(root / "SYSTEM" / "allsong.lst") +
         read_whole(root / "SYSTEM" / "PL.TXT");
}

}  // namespace velmora::bench
