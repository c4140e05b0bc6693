#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace velmora::testing {

// A number in lowercase hexadecimal without leading zeros, as the index gives its count.
std::string hex_count(std::size_t value);

// {"musicNum":"<music_num>","musicList":[{"index":"I0","key":"K0"},...]} with `items` items.
std::string all_songs_json(const std::string& music_num, std::size_t items);

// A headphones folder at `relative` whose MUSIC holds `songs` (paths relative to MUSIC),
// whose index agrees with them, and whose PLAYLIST_BACKUPS holds the named empty backups.
std::filesystem::path make_headphones(const TempDir& temp, const std::filesystem::path& relative,
                                      const std::vector<std::string>& songs,
                                      const std::vector<std::string>& backups = {});

}  // namespace velmora::testing
