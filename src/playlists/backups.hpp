#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "playlists/expected.hpp"

namespace velmora {

// Copies every regular file of root/SYSTEM into a new root/PLAYLIST_BACKUPS/<UTC stamp>
// folder and returns its name.
Expected<std::string> make_backup(const std::filesystem::path& root);
Expected<std::string> make_backup(const std::filesystem::path& root,
                                  std::chrono::system_clock::time_point now);

}  // namespace velmora
