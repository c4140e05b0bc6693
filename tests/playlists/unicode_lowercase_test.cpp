#include "playlists/unicode_lowercase.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace velmora {
namespace {

std::vector<char32_t> chars_of(const LowercaseMapping& mapping) {
  return {mapping.chars.begin(), mapping.chars.begin() + mapping.size};
}

TEST(LowercaseTable, MapsToUnicode17FullLowercase) {
  struct Case {
    char32_t from;
    std::vector<char32_t> to;
  };
  const std::vector<Case> cases = {
      // ASCII edges.
      {U'A', {U'a'}},
      {U'Z', {U'z'}},
      {U'a', {U'a'}},
      {U'@', {U'@'}},
      {U'[', {U'['}},
      {U'_', {U'_'}},
      // Latin-1 and the one longer mapping.
      {0x00C9, {0x00E9}},
      {0x00DF, {0x00DF}},
      {0x0130, {0x0069, 0x0307}},
      {0x0131, {0x0131}},
      // Signs that lowercase into other blocks.
      {0x212A, {U'k'}},
      {0x2126, {0x03C9}},
      {0x1E9E, {0x00DF}},
      // Sigma has no final form rule; the final form itself stays.
      {0x03A3, {0x03C3}},
      {0x03C2, {0x03C2}},
      // Greek with iota subscript: the full form is still one character.
      {0x1F88, {0x1F80}},
      {0x1FBC, {0x1FB3}},
      // Characters added to Unicode after older system libraries.
      {0xA7CB, {0x0264}},
      {0xA7DC, {0x019B}},
      {0x1C89, {0x1C8A}},
      {0x10D50, {0x10D70}},
      {0x10D65, {0x10D85}},
      {0x16EA0, {0x16EBB}},
      // Other planes: the ends of a run and just past them.
      {0x10400, {0x10428}},
      {0x10427, {0x1044F}},
      {0x10428, {0x10428}},
      {0x1057B, {0x1057B}},
      {0x1E921, {0x1E943}},
      {0x1E922, {0x1E922}},
      // Not characters, or without a mapping.
      {0xD800, {0xD800}},
      {0xFFFD, {0xFFFD}},
      {0x10FFFF, {0x10FFFF}},
      {0x110000, {0x110000}},
      {0xFFFFFFFF, {0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chars_of(lowercase_mapping(c.from)), c.to) << std::hex << "U+" << +c.from;
  }
}

TEST(LowercaseTable, AsciiMatchesTheCLocale) {
  for (char32_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(chars_of(lowercase_mapping(c)),
              std::vector<char32_t>{static_cast<char32_t>(std::tolower(static_cast<int>(c)))})
        << +c;
  }
}

TEST(LowercaseTable, OnlyCapitalIWithDotAboveHasALongerMapping) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const LowercaseMapping mapping = lowercase_mapping(c);
    ASSERT_EQ(mapping.size, c == 0x0130 ? 2 : 1) << std::hex << +c;
    ASSERT_EQ(mapping.chars[0], simple_lowercase(c)) << std::hex << +c;
  }
  EXPECT_EQ(simple_lowercase(0x0130), U'i');
}

}  // namespace
}  // namespace velmora
