#pragma once

#include <cstddef>

namespace velmora {

// The most songs an allsong.lst may list and the most entries a PL.TXT may hold. Real
// headphones index at most tens of thousands of songs (16 GB of one-minute songs is about
// 16,000), so this leaves room for any of them. Without a bound, a file of empty entries
// (["",""] over and over) makes tens of millions of records, each many times larger than its
// bytes in the file. PL.TXT holds one entry per playlist after the all-songs entry, and every
// playlist holds a song.
inline constexpr std::size_t kMostIndexedSongs = 250'000;
inline constexpr std::size_t kMostPlTxtEntries = kMostIndexedSongs + 1;

}  // namespace velmora
