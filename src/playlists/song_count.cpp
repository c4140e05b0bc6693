/*
 * Reads allsong.lst's song count as hexadecimal after an optional "+", and rejects any other byte,
 * an empty digit string or a value past 64 bits.
 */
#include "playlists/song_count.hpp"

#include <limits>

#include "playlists/hex_digit.hpp"

namespace velmora {

std::optional<std::uint64_t> parse_song_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  constexpr std::uint64_t kLargestBeforeShift = std::numeric_limits<std::uint64_t>::max() >> 4;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_digit_value(static_cast<unsigned char>(c));
    // The check comes before the shift, because a value above max >> 4 would lose its top bits.
    if (digit < 0 || value > kLargestBeforeShift) {
      return std::nullopt;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace velmora
