#pragma once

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

// The headphones folder as the user chose it: a link on the way there is the user's choice
// and is followed. Errors come back without a path.
Expected<OpenFolder> open_headphones_folder(const std::filesystem::path& root,
                                            FolderAccess access = FolderAccess::List);

// How a folder below an open one is reached: by the kernel's openat2 in one call when it has
// it, otherwise one component at a time. Either way no link is followed and ".." is refused.
enum class FolderWalk { Best, PerComponent };

// A real folder below `base` (one or more components). A link, a file or a missing entry on
// the way ends it with the system's error, the path of the folder asked for in front.
Expected<OpenFolder> open_folder_below(const OpenFolder& base, std::string_view relative,
                                       FolderWalk walk = FolderWalk::Best,
                                       FolderAccess access = FolderAccess::List);

}  // namespace velmora
