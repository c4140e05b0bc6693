#pragma once

#include <dirent.h>

#include <filesystem>
#include <string_view>

#include "playlists/expected.hpp"

namespace velmora {

// A file descriptor that is closed when it goes away.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Closes a folder listing on every way out.
class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  ~DirHandle();
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// An open folder and the path that names it in messages. Every file operation below the
// headphones folder goes through one of these, relative to its descriptor, so that no path
// is looked up twice and nothing can be swapped in between.
struct OpenFolder {
  Fd fd;
  std::filesystem::path path;
};

// What a folder is opened for. Search only: names in it can be looked up and opened, which
// needs no leave to list it, but it can be neither listed nor flushed.
enum class FolderAccess { List, SearchOnly };

// How a folder below an open one is reached: by the kernel's openat2 in one call when it has
// it, otherwise one component at a time. Either way no link is followed and ".." is refused.
enum class FolderWalk { Best, PerComponent };

// Whether a listed name is "." or "..", which no listing of the program passes on.
bool is_dot_entry(const char* name);

// A folder named by a path of the user's, such as the headphones folder they chose: a link on
// the way there is their choice and is followed. Errors come back without a path.
Expected<OpenFolder> open_folder_by_path(const std::filesystem::path& path,
                                         FolderAccess access = FolderAccess::List);

// A real folder below `base` (one or more '/'-separated components). A link, a file or a
// missing entry on the way ends it with the system's error, the path of the folder asked for
// in front.
Expected<OpenFolder> open_folder_below(const OpenFolder& base, std::string_view relative,
                                       FolderWalk walk = FolderWalk::Best,
                                       FolderAccess access = FolderAccess::List);

// The same on a bare descriptor, for callers that keep their own paths (the MUSIC walk makes
// too many to give each a std::filesystem::path): the new descriptor, or -1 with errno set.
int open_folder_beneath(int base, const char* relative, FolderWalk walk, FolderAccess access);

// SYSTEM of an open headphones folder; like every folder below it, never reached through a
// link.
Expected<OpenFolder> open_system_folder(const OpenFolder& headphones,
                                        FolderAccess access = FolderAccess::List);

// The headphones folder, looked up by its path once, and its SYSTEM: what a procedure that
// writes to SYSTEM opens before it makes anything.
struct HeadphonesFolders {
  OpenFolder root;
  OpenFolder system;
};
Expected<HeadphonesFolders> open_headphones_and_system(const std::filesystem::path& root);

}  // namespace velmora
