#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// What reading one UTF-8 sequence found.
enum class Utf8Status : std::uint8_t {
  Valid,
  // Shaped like a character and its value read, but not a character UTF-8 may hold.
  Overlong,   // a shorter sequence holds the same value
  Surrogate,  // U+D800 to U+DFFF
  TooLarge,   // above U+10FFFF
  // No value: a byte that begins no sequence, a byte that should continue one and does not, or
  // the end of the text inside one.
  Broken,
};

struct Utf8Char {
  char32_t code_point = 0xFFFD;  // U+FFFD when broken
  // The bytes of the sequence; when broken, the longest beginning of a well-formed character
  // found there, at least one byte.
  std::uint8_t length = 1;
  Utf8Status status = Utf8Status::Broken;

  // The bytes that one U+FFFD stands for when this is no well-formed character, by the Unicode
  // standard's practice of maximal subparts. A wrong value is already told by the first two
  // bytes, so its U+FFFD stands for the first byte alone.
  std::size_t ill_formed_length() const { return status == Utf8Status::Broken ? length : 1; }
};

// Reads the sequence that begins at text[at], which must be inside the text.
inline Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    return {lead, 1, Utf8Status::Valid};
  }
  std::uint8_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {};
  }
  // A well-formed character narrows the second byte after these leads, and C0, C1 and F5 to F7
  // begin none at all.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead == 0xE0) {
    second_low = 0xA0;
  } else if (lead == 0xED) {
    second_high = 0x9F;
  } else if (lead == 0xF0) {
    second_low = 0x90;
  } else if (lead == 0xF4) {
    second_high = 0x8F;
  }
  std::uint8_t well_formed = 1;
  bool still_well_formed = lead >= 0xC2 && lead <= 0xF4;
  for (std::uint8_t i = 1; i < length; ++i) {
    if (i == left || (s[i] & 0xC0) != 0x80) {
      return {0xFFFD, well_formed, Utf8Status::Broken};
    }
    still_well_formed = still_well_formed && (i > 1 || (s[1] >= second_low && s[1] <= second_high));
    well_formed += still_well_formed ? 1 : 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length]) {
    return {value, length, Utf8Status::Overlong};
  }
  if (value >= 0xD800 && value <= 0xDFFF) {
    return {value, length, Utf8Status::Surrogate};
  }
  if (value > 0x10FFFF) {
    return {value, length, Utf8Status::TooLarge};
  }
  return {value, length, Utf8Status::Valid};
}

// Where the well-formed UTF-8 that begins at text[from] ends: at the first sequence that is
// not, or at the end of the text.
std::size_t end_of_valid_utf8(std::string_view text, std::size_t from);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Writes one character as UTF-8 at out (room for four bytes) and returns the end.
inline char* write_utf8(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

inline void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, write_utf8(c, bytes));
}

}  // namespace velmora
