#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "playlists/backups.hpp"
#include "playlists/expected.hpp"
#include "playlists/sandbox_folders.hpp"

namespace velmora::testing {

// make_backup of the headphones folder at `root`, at a moment of the test's choosing, with the
// folders opened as Create opens them: the headphones folder, then SYSTEM, before anything is
// made.
inline Expected<std::string> backup_by_path(const std::filesystem::path& root,
                                            std::chrono::sys_seconds moment) {
  Expected<HeadphonesFolders> folders = open_headphones_and_system(root);
  if (!folders) {
    return std::move(folders).error();
  }
  return make_backup(folders->root, folders->system, moment);
}

// The same for a moment with a fraction of a second. floor, not a cast: a moment before 1970
// must not round up into it, and 23:59:59.7 belongs to that day.
inline Expected<std::string> backup_by_path(const std::filesystem::path& root,
                                            std::chrono::system_clock::time_point moment) {
  return backup_by_path(root, std::chrono::floor<std::chrono::seconds>(moment));
}

}  // namespace velmora::testing
