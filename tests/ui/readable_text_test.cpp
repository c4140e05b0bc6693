/*
 * Checks readable_text, which returns a text of at most kReadableTextBytes bytes: a longer text is
 * cut at a UTF-8 character boundary and ends with kEllipsis, while a text that already fits comes
 * back as a view of the caller's own bytes.
 */
#include "ui/text/readable_text.hpp"

#include <string>

#include <gtest/gtest.h>

#include "playlists/text_display.hpp"

namespace velmora {
namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

// Appends whole pieces until the length reaches bytes, so the result can overshoot but never ends
// mid-character.
std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) {
    text += piece;
  }
  return text;
}

struct CutCase {
  const char* name;
  std::string text;
  std::size_t kept;  // bytes of the text before the ellipsis
};

TEST(ReadableText, LongTextsAreCutOnACharacterBoundaryWithAnEllipsis) {
  // Bytes left for text once the ellipsis fits inside the limit.
  const std::size_t limit = kReadableTextBytes - kEllipsis.size();
  // Each kept value rounds limit down to whole characters. For example, if limit were 10, two-byte
  // characters keep 10 and three-byte ones keep 9. The boundary case puts limit % 3 ASCII bytes
  // first, so with limit 10 it is one 'a' plus three three-byte characters, ending exactly at 10.
  const CutCase cases[] = {
      {"one byte past the length", std::string(kReadableTextBytes + 1, 'a'), limit},
      {"a megabyte", std::string(std::size_t{1} << 20, 'a'), limit},
      {"two-byte characters", repeat("\xc3\xa9", 6000), limit / 2 * 2},
      {"three-byte characters", repeat("\xe5\xa4\x9c", 6000), limit / 3 * 3},
      {"four-byte characters", repeat("\xf0\x9f\x8e\xb5", 6000), limit / 4 * 4},
      {"a character ending just at the cut",
       std::string(limit % 3, 'a') + repeat("\xe5\xa4\x9c", 6000), limit},
      {"bytes that are no UTF-8", std::string(6000, '\x80'), limit},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cut;
    const std::string_view shown = readable_text(c.text, cut);
    EXPECT_LE(shown.size(), kReadableTextBytes);
    EXPECT_EQ(shown.substr(0, shown.size() - kEllipsis.size()), c.text.substr(0, c.kept));
    EXPECT_TRUE(shown.ends_with(kEllipsis));
    // Bytes that are not UTF-8 are only checked for length, prefix and ellipsis; the character
    // round trip is skipped for them.
    if (c.text.front() != '\x80') {
      // If to_display_text leaves the result unchanged, no character was split by the cut.
      EXPECT_EQ(to_display_text(shown), shown) << "cut inside a character";
    }
  }
}

TEST(ReadableText, TextsUpToTheLengthAreDrawnWhole) {
  for (const std::string& text :
       {std::string(), std::string("Workout"), std::string(kReadableTextBytes, 'a')}) {
    std::string cut;
    const std::string_view shown = readable_text(text, cut);
    // The same data pointer shows that a text that fits is returned without copying, even at
    // exactly kReadableTextBytes.
    EXPECT_EQ(shown.data(), text.data());
    EXPECT_EQ(shown.size(), text.size());
  }
}

}  // namespace
}  // namespace velmora
