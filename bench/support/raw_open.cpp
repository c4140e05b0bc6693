/*
 * Walks a MUSIC tree with raw getdents64 calls into a compact RawListing, and performs the least
 * an open needs: that walk, plus reading two SYSTEM files relative to opened descriptors. Walker
 * keeps one listing buffer for every folder, plus an arena of subfolder names still to walk. Each
 * walk call lists a whole folder, then recurses into its waiting subfolders, adding each one's
 * path to the listing before descending. raw_walk_music and raw_open hand the top folder to
 * walk_open_folder, which closes it. Any failing call ends the walk with false.
 */
#include "support/raw_open.hpp"

#include "support/bare_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora::bench {
namespace {

// Files below the headphones folder are opened without following a link, as the open does.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walker {
 public:
  // The buffer is left uninitialised because getdents64 fills it, and it must hold at least the
  // longest entry.
  Walker(RawListing& out, std::size_t buffer_bytes)
      : out_(out),
        buffer_(std::make_unique_for_overwrite<char[]>(buffer_bytes)),
        buffer_bytes_(buffer_bytes) {}

  // Lists the folder open at `fd`, whose path is out_.folders[folder], then walks its
  // subfolders. The names of subfolders still to walk wait in one arena shared by every
  // level, so that the buffer is free again for each of them.
  bool walk(int fd, std::size_t folder) {
    // This level's names start at the arena's current end, and resizing back at the end leaves the
    // caller's waiting names intact.
    const std::size_t first_waiting = waiting_.size();
    std::size_t waiting = 0;
    for (;;) {
      // Gives the number of bytes filled, 0 at the end of the folder. Subfolders are copied into
      // the arena because nested calls overwrite this buffer.
      const long got = ::syscall(SYS_getdents64, fd, buffer_.get(), buffer_bytes_);
      if (got < 0) {
        return false;
      }
      if (got == 0) {
        break;
      }
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_.get() + at);
        // Advances before any continue, so that skipped entries are also passed over.
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (is_dot_or_dot_dot(name)) {
          continue;
        }
        const std::size_t size = std::strlen(name);
        if (entry->d_type == DT_DIR) {
          // The terminating NUL is kept as the separator, so strlen finds each name's end when it
          // is walked.
          waiting_.append(name, size + 1);
          ++waiting;
          continue;
        }
        struct stat st;
        // Unlike the readdir walk, one failing stat fails the whole walk.
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          return false;
        }
        // Only entries of unknown type are checked for being directories; a known non-directory
        // type, links included, is kept as a file.
        if (entry->d_type == DT_UNKNOWN && S_ISDIR(st.st_mode)) {
          waiting_.append(name, size + 1);
          ++waiting;
          continue;
        }
        // name_start is the names' length before the append, so names lie back to back without
        // separators, found by start and size.
        out_.files.push_back(RawListing::File{
            folder, out_.names.size(), size,
            (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10'000'000 +
                st.st_mtim.tv_nsec / 100});
        out_.names.append(name, size);
      }
    }
    std::size_t at = first_waiting;
    for (std::size_t k = 0; k < waiting; ++k) {
      // The arena grows while subfolders are walked, so the name is found again by its place.
      const std::size_t size = std::strlen(waiting_.data() + at);
      const int sub = ::openat(fd, waiting_.data() + at, kFolderFlags);
      if (sub < 0) {
        return false;
      }
      std::string path;
      // Builds "<parent>/<name>" and pushes it before recursing, so the subfolder's index is
      // folders.size() - 1.
      path.reserve(out_.folders[folder].size() + 1 + size);
      path.append(out_.folders[folder]).push_back('/');
      path.append(waiting_.data() + at, size);
      out_.folders.push_back(std::move(path));
      const bool walked = walk(sub, out_.folders.size() - 1);
      ::close(sub);
      if (!walked) {
        return false;
      }
      at += size + 1;
    }
    // Drops this level's names, restoring the arena the caller left.
    waiting_.resize(first_waiting);
    return true;
  }

 private:
  RawListing& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_bytes_;
  std::string waiting_;
};

// The folder's own path becomes folders[0] of an empty listing, and fd is closed whatever the walk
// gives.
bool walk_open_folder(int fd, std::string path, RawListing& listing, std::size_t buffer_bytes) {
  listing.folders.push_back(std::move(path));
  Walker walker(listing, buffer_bytes);
  const bool walked = walker.walk(fd, listing.folders.size() - 1);
  ::close(fd);
  return walked;
}

}  // namespace

// Rebuilds each path from its folder and name; for example folders[1] "/d/MUSIC/A" and name
// "x.mp3" give "/d/MUSIC/A/x.mp3".
WalkedFiles RawListing::expanded() const {
  WalkedFiles walked;
  walked.reserve(files.size());
  for (const File& file : files) {
    walked.emplace_back(folders[file.folder] + '/' + names.substr(file.name_start, file.name_size),
                        file.modified);
  }
  return walked;
}

bool raw_walk_music(const std::filesystem::path& folder, RawListing& listing,
                    std::size_t buffer_bytes) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  return walk_open_folder(fd, folder.native(), listing, buffer_bytes);
}

RawOpenResult raw_open(const std::filesystem::path& root) {
  RawOpenResult result;
  // O_PATH is enough because the top folder is only a base for the two openat calls, and it is
  // closed once both are made.
  const int top = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    return result;
  }
  const int music = ::openat(top, "MUSIC", kFolderFlags);
  const int system = ::openat(top, "SYSTEM", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ::close(top);
  if (music >= 0) {
    RawListing listing;
    result.ok = walk_open_folder(music, (root / "MUSIC").native(), listing, kRawListingBuffer);
    result.files = listing.files.size();
  }
  if (system >= 0) {
    // A missing PL.TXT simply fails to open.
    result.bytes_read = read_whole_at(system, "allsong.lst", kReadFlags) +
                        read_whole_at(system, "PL.TXT", kReadFlags);
    ::close(system);
  }
  // Ok needs a walk that succeeded, an opened SYSTEM and some bytes read; without MUSIC, ok stays
  // false.
  result.ok = result.ok && system >= 0 && result.bytes_read > 0;
  return result;
}

}  // namespace velmora::bench
