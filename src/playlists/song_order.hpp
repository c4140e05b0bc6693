#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "playlists/plan.hpp"

namespace velmora {

// -1, 0 or 1.
using Ordering = int;

// Song positions in displayed (and written) order under the playlist's order.
std::vector<std::size_t> song_order(const PlaylistPlan& playlist);

// Moves the song at row `from` to gap `to` (0..n) of the displayed order and keeps the result
// as the custom order. Dropping a row onto its own place changes nothing.
void move_song(PlaylistPlan& playlist, std::size_t from, std::size_t to);

// Natural name order: digit runs by value, letters by their Unicode lowercase mapping.
Ordering natural_cmp(std::string_view a, std::string_view b);

Ordering cmp_name_a_to_z(const std::vector<Song>& songs, std::size_t x, std::size_t y);
Ordering cmp_name_z_to_a(const std::vector<Song>& songs, std::size_t x, std::size_t y);
Ordering cmp_newest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y);
Ordering cmp_oldest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y);

}  // namespace velmora
