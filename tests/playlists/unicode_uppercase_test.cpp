#include "playlists/unicode_uppercase.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace velmora {
namespace {

TEST(UppercaseTable, MapsToUnicode17SimpleUppercase) {
  struct Case {
    char32_t from;
    char32_t to;
  };
  const std::vector<Case> cases = {
      // ASCII edges.
      {U'a', U'A'},
      {U'z', U'Z'},
      {U'A', U'A'},
      {U'`', U'`'},
      {U'{', U'{'},
      // Latin-1: y with diaeresis leaves the block; sharp s has only a longer uppercase.
      {0x00E9, 0x00C9},
      {0x00FF, 0x0178},
      {0x00DF, 0x00DF},
      {0x00B5, 0x039C},
      // Letters whose capital is an ASCII one.
      {0x0131, U'I'},
      {0x017F, U'S'},
      {0x0130, 0x0130},
      {0x212A, 0x212A},
      // Every sigma has the one capital.
      {0x03C3, 0x03A3},
      {0x03C2, 0x03A3},
      {0x03A3, 0x03A3},
      // Title case digraphs and Greek with iota subscript.
      {0x01C5, 0x01C4},
      {0x01C6, 0x01C4},
      {0x1F80, 0x1F88},
      {0x1FB3, 0x1FBC},
      // Characters added to Unicode after older system libraries.
      {0x0264, 0xA7CB},
      {0x1C8A, 0x1C89},
      {0x10D70, 0x10D50},
      {0x16EBB, 0x16EA0},
      // Other planes: the ends of a run and just past them.
      {0x10428, 0x10400},
      {0x1044F, 0x10427},
      {0x10400, 0x10400},
      {0x1E922, 0x1E900},
      {0x1E943, 0x1E921},
      {0x1E944, 0x1E944},
      // Not characters, or without a mapping.
      {0xD800, 0xD800},
      {0xFFFD, 0xFFFD},
      {0x10FFFF, 0x10FFFF},
      {0x110000, 0x110000},
      {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(simple_uppercase(c.from), c.to) << std::hex << "U+" << +c.from;
  }
}

TEST(UppercaseTable, AsciiMatchesTheCLocale) {
  for (char32_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(simple_uppercase(c), static_cast<char32_t>(std::toupper(static_cast<int>(c)))) << +c;
  }
}

}  // namespace
}  // namespace velmora
