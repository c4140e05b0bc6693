#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "playlists/expected.hpp"

namespace velmora {

// The backup folder name for a moment: its UTC time with whole seconds as
// YYYY-MM-DDTHH-MM-SSZ. Fails for moments outside the years 1970 to 9999.
Expected<std::string> backup_stamp(std::chrono::sys_seconds time);

// Copies every regular file of root/SYSTEM into a new root/PLAYLIST_BACKUPS/<UTC stamp>
// folder and returns its name.
Expected<std::string> make_backup(const std::filesystem::path& root);
Expected<std::string> make_backup(const std::filesystem::path& root,
                                  std::chrono::system_clock::time_point now);

}  // namespace velmora
