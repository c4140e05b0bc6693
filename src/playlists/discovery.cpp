/*
 * Looks for connected headphones in two ways: each entry one level inside each mount folder is
 * tested, and each drive root is tested itself. default_mount_folders builds the Unix-style list
 * and reads USER at each call; drive_roots gives the 26 lettered roots. find_headphones sends both
 * lists through looks_like_headphones and collects the matches in one vector, mount-folder finds
 * first.
 */
#include "playlists/discovery.hpp"

#include <dirent.h>
#include <stdlib.h>

#include <string>

#include "playlists/opening.hpp"
#include "playlists/sandbox_folders.hpp"
#include "playlists/text_display.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Unset, or not valid text, counts as no name.
std::string user_name() {
  const char* value = getenv("USER");
  if (value == nullptr) {
    return {};
  }
  std::string name = value;
  // A name that to_display_text would change is dropped, so it never becomes part of a mount path.
  if (to_display_text(name) != name) {
    return {};
  }
  return name;
}

// Tests each entry of one mount folder; a listing that cannot be opened, or that fails part
// way, simply ends this folder's share.
void scan_mount_folder(const fs::path& mount_folder, std::vector<fs::path>& found) {
  DIR* listing = opendir(mount_folder.c_str());
  if (listing == nullptr) {
    return;
  }
  while (const struct dirent* entry = readdir(listing)) {
    if (is_dot_entry(entry->d_name)) {
      continue;
    }
    fs::path candidate = mount_folder / entry->d_name;
    if (looks_like_headphones(candidate)) {
      found.push_back(std::move(candidate));
    }
  }
  closedir(listing);
}

}  // namespace

std::vector<fs::path> default_mount_folders() {
  const std::string user = user_name();
  // With no user name, the last two are "/media/" and "/run/media/", since std::filesystem adds a
  // separator when appending an empty path.
  return {"/Volumes", "/media", "/mnt", fs::path("/media") / user, fs::path("/run/media") / user};
}

std::vector<fs::path> drive_roots() {
  std::vector<fs::path> roots;
  roots.reserve(26);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    roots.emplace_back(std::string{letter, ':', '\\'});
  }
  return roots;
}

std::vector<fs::path> find_headphones(const std::vector<fs::path>& mount_folders,
                                      const std::vector<fs::path>& roots) {
  std::vector<fs::path> found;
  for (const fs::path& mount_folder : mount_folders) {
    scan_mount_folder(mount_folder, found);
  }
  for (const fs::path& root : roots) {
    if (looks_like_headphones(root)) {
      found.push_back(root);
    }
  }
  return found;
}

}  // namespace velmora
