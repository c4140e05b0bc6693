#include "playlists/utf8.hpp"

#include <bit>
#include <cstring>

namespace velmora {

std::size_t end_of_valid_utf8(std::string_view text, std::size_t from) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      const std::uint64_t high = word & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      // The ASCII bytes before the first byte above 0x7F go in one step.
      if constexpr (std::endian::native == std::endian::little) {
        i += static_cast<std::size_t>(std::countr_zero(high) / 8);
      } else if constexpr (std::endian::native == std::endian::big) {
        i += static_cast<std::size_t>(std::countl_zero(high) / 8);
      }
    }
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Two- and three-byte characters away from the edge cases (Cyrillic, Greek, most CJK) need
    // no more than this; names in those scripts are nearly all of them.
    if (lead >= 0xC2 && lead <= 0xDF && n - i >= 2 && (s[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && n - i >= 3 && (s[i + 1] & 0xC0) == 0x80 &&
        (s[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    const Utf8Char c = decode_utf8(text, i);
    if (c.status != Utf8Status::Valid) {
      return i;
    }
    i += c.length;
  }
  return i;
}

bool is_valid_utf8(std::string_view bytes) {
  return end_of_valid_utf8(bytes, 0) == bytes.size();
}

}  // namespace velmora
