#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "playlists/expected.hpp"
#include "playlists/folder_handle.hpp"

namespace velmora {

// The backup folder name for a moment: its UTC time with whole seconds as
// YYYY-MM-DDTHH-MM-SSZ. Fails for moments outside the years 1970 to 9999.
Expected<std::string> backup_stamp(std::chrono::sys_seconds time);

// The system clock in whole seconds. Read as seconds, not through system_clock's nanoseconds,
// which cannot hold the years after 2262.
std::chrono::sys_seconds clock_now();

// Copies every regular file of root/SYSTEM into a new root/PLAYLIST_BACKUPS/<UTC stamp>
// folder and returns its name. SYSTEM is opened first: when it cannot be, nothing is made.
Expected<std::string> make_backup(const std::filesystem::path& root);
Expected<std::string> make_backup(const std::filesystem::path& root, std::chrono::sys_seconds now);
Expected<std::string> make_backup(const std::filesystem::path& root,
                                  std::chrono::system_clock::time_point now);

// The same on folders the caller has open already: the headphones folder and its SYSTEM.
Expected<std::string> make_backup(const OpenFolder& root, const OpenFolder& system,
                                  std::chrono::sys_seconds now);

// The headphones folder and its SYSTEM, opened for one procedure; SYSTEM must be a real
// folder, not a link.
struct HeadphonesFolders {
  OpenFolder root;
  OpenFolder system;
};
Expected<HeadphonesFolders> open_system_folder(const std::filesystem::path& root);

}  // namespace velmora
