#pragma once

#include <filesystem>
#include <string>

#include "playlists/expected.hpp"

namespace velmora {

// Puts a backup back into SYSTEM after a safety backup. Returns music_changed: whether the
// backup's allsong.lst differs from the current one.
Expected<bool> restore_backup(const std::filesystem::path& root, const std::string& name);

}  // namespace velmora
