#include "playlists/text_display.hpp"

#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 when it is invalid. `invalid_length` is then
// set to the length of the maximal subpart that one U+FFFD replaces (at least 1).
std::size_t sequence_length(const unsigned char* s, std::size_t i, std::size_t n,
                            std::size_t& invalid_length) {
  const unsigned char lead = s[i];
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      second_low = 0xA0;  // no overlong forms
    } else if (lead == 0xED) {
      second_high = 0x9F;  // no surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      second_low = 0x90;
    } else if (lead == 0xF4) {
      second_high = 0x8F;  // nothing above U+10FFFF
    }
  } else {
    invalid_length = 1;
    return 0;
  }
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (i + taken >= n) {
      break;
    }
    const unsigned char c = s[i + taken];
    const unsigned char low = taken == 1 ? second_low : 0x80;
    const unsigned char high = taken == 1 ? second_high : 0xBF;
    if (c < low || c > high) {
      break;
    }
  }
  if (taken == length) {
    return length;
  }
  invalid_length = taken;
  return 0;
}

// Skips a run of ASCII bytes eight at a time; song names are mostly ASCII.
std::size_t skip_ascii(const unsigned char* s, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, s + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) {
      break;
    }
    i += 8;
  }
  while (i < n && s[i] < 0x80) {
    ++i;
  }
  return i;
}

}  // namespace

std::string to_display_text(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  std::size_t run_start = 0;  // start of the valid bytes not yet copied
  std::size_t i = 0;
  while (true) {
    i = skip_ascii(s, i, n);
    if (i >= n) {
      break;
    }
    // Two- and three-byte characters away from the edge cases (Cyrillic, Greek, most CJK) are
    // checked here without the general step: names in those scripts are nearly all of them.
    const unsigned char lead = s[i];
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
        (s[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    std::size_t invalid_length = 0;
    const std::size_t length = sequence_length(s, i, n, invalid_length);
    if (length != 0) {
      i += length;
      continue;
    }
    if (out.empty()) {
      out.reserve(n + 8);
    }
    out.append(bytes.substr(run_start, i - run_start));
    out.append(kReplacement);
    i += invalid_length;
    run_start = i;
  }
  if (run_start == 0) {
    return std::string(bytes);
  }
  out.append(bytes.substr(run_start));
  return out;
}

std::string display_path(const std::filesystem::path& path) {
  return to_display_text(path.native());
}

}  // namespace velmora
