#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playlists/device_records.hpp"

namespace velmora {

enum class SortOrder : std::uint8_t {
  NameAToZ = 0,
  NameZToA = 1,
  NewestFirst = 2,
  OldestFirst = 3,
  Custom = 4,
};

// Last-write time as a signed count of 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = std::int64_t;

struct Song {
  std::string name;  // display text of the file name
  std::string index;
  std::string key;
  FileTime modified = 0;
};

struct PlaylistPlan {
  std::string sort_id;      // 8 lowercase hex digits, position from 1
  std::string playlist_id;  // 8 lowercase hex digits, random
  std::string folder;
  std::vector<Song> songs;  // walk order; never changes during the plan's life
  std::optional<std::vector<std::size_t>> custom_order;  // a permutation of song positions
  SortOrder order = SortOrder::NameAToZ;
};

struct Plan {
  std::vector<PlaylistPlan> playlists;  // ascending byte order of folder
  std::vector<PlTxtEntry> entries;      // all-songs entry, then one per playlist
};

}  // namespace velmora
