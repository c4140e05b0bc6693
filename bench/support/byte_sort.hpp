#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "playlists/plan.hpp"

namespace velmora::bench {

// The songs' positions stably sorted by plain byte comparison of the names: the floor that
// song_order's name orders are measured against.
inline std::vector<std::size_t> byte_sorted_positions(const std::vector<Song>& songs) {
  std::vector<std::size_t> order(songs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return songs[x].name < songs[y].name; });
  return order;
}

}  // namespace velmora::bench
