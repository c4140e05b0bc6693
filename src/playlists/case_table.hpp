#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The shape of the generated case tables (unicode_lowercase.cpp and unicode_uppercase.cpp, made
// by scripts/generate_lowercase_table.sh) and the one lookup they share. In the Basic
// Multilingual Plane every page of characters points at a shared block of indices into the list
// of distinct deltas; above it, sorted runs of consecutive characters share one delta.

namespace velmora::case_table {

inline constexpr int kPageShift = 6;
inline constexpr char32_t kPageMask = (char32_t{1} << kPageShift) - 1;
inline constexpr std::size_t kPageCount = std::size_t{0x10000} >> kPageShift;

struct SupplementaryRange {
  char32_t first;
  char32_t last;
  std::int32_t delta;
};

// The character plus its delta; a character the tables do not list maps to itself.
template <std::size_t DeltaCount, std::size_t BlockEntries, std::size_t RangeCount>
inline char32_t map_simple(char32_t c, const std::array<std::int32_t, DeltaCount>& deltas,
                           const std::array<std::uint8_t, kPageCount>& page_blocks,
                           const std::array<std::uint8_t, BlockEntries>& block_deltas,
                           const std::array<SupplementaryRange, RangeCount>& ranges) {
  if (c < 0x10000) {
    const std::uint8_t block = page_blocks[c >> kPageShift];
    const std::uint8_t delta = block_deltas[(std::size_t{block} << kPageShift) | (c & kPageMask)];
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + deltas[delta]);
  }
  const auto after = std::upper_bound(
      ranges.begin(), ranges.end(), c,
      [](char32_t value, const SupplementaryRange& range) { return value < range.first; });
  if (after == ranges.begin()) {
    return c;
  }
  const SupplementaryRange& range = *(after - 1);
  if (c > range.last) {
    return c;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + range.delta);
}

}  // namespace velmora::case_table
