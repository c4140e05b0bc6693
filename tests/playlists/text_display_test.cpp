/*
 * Checks that to_display_text turns bytes into displayable UTF-8 by putting one U+FFFD in place of
 * each maximal invalid subsequence, and that display_path does the same for a path. A
 * parameterized table pins exact outputs, including cases at eight-byte block edges. A second test
 * sweeps every short input from the shared generator. It checks only that valid input passes
 * unchanged and that invalid input gains a replacement.
 */
#include "playlists/text_display.hpp"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "short_utf8_inputs.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

// Expected outputs are built by joining this encoding once for each subsequence that is replaced.
const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

// One table row: what names the case in failure messages, bytes is the input and shown is the
// exact display text expected.
struct DisplayCase {
  const char* what;
  std::string bytes;
  std::string shown;
};

// gtest uses this overload to print a parameter, so a failing case shows its description instead
// of a raw dump of the struct.
void PrintTo(const DisplayCase& c, std::ostream* out) {
  *out << c.what;
}

class ToDisplayText : public ::testing::TestWithParam<DisplayCase> {};

// Exact equality catches both too few and too many replacements. E2 82 is a valid prefix cut
// short, so it gives one U+FFFD. F0 80 gives two, because 80 cannot follow F0 and each byte stands
// alone.
TEST_P(ToDisplayText, ReplacesEachMaximalInvalidSubsequenceOnce) {
  EXPECT_EQ(to_display_text(GetParam().bytes), GetParam().shown) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToDisplayText,
    ::testing::Values(
        DisplayCase{"empty", "", ""}, DisplayCase{"ascii", "Rock.temp", "Rock.temp"},
        DisplayCase{"two, three and four byte characters",
                    "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",
                    "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
        DisplayCase{"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        DisplayCase{"lone continuation byte", "a\x80z", "a" + kR + "z"},
        DisplayCase{"truncated three byte sequence is one", "\xE2\x82", kR},
        DisplayCase{"truncated sequence before ascii", "a\xE2\x82z", "a" + kR + "z"},
        DisplayCase{"truncated four byte sequence at the end", "ab\xF0\x9F\x98", "ab" + kR},
        DisplayCase{"overlong four byte lead then continuation", "\xF0\x80", kR + kR},
        DisplayCase{"surrogate is three", "\xED\xA0\x80", kR + kR + kR},
        DisplayCase{"overlong two byte slash", "\xC0\xAF", kR + kR},
        DisplayCase{"overlong three byte", "\xE0\x80\x80", kR + kR + kR},
        DisplayCase{"above U+10FFFF", "\xF4\x90\x80\x80", kR + kR + kR + kR},
        DisplayCase{"bytes that never start a character", "\xF5\xFF\xFE", kR + kR + kR},
        DisplayCase{"lead cut by another lead", "\xE2\xC3\xA9", kR + "\xC3\xA9"},
        DisplayCase{"the standard's mixed example",
                    "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                    "a" + kR + kR + kR + "b" + kR + "c" + kR + kR + "d"},
        DisplayCase{"invalid byte after a long ascii run", "0123456789abcdef\xFFxyz",
                    "0123456789abcdef" + kR + "xyz"},
        DisplayCase{"invalid byte at the end of an eight byte block",
                    "0123456\xFF"
                    "89",
                    "0123456" + kR + "89"},
        DisplayCase{"character split across eight byte blocks",
                    "0123456\xC3\xA9"
                    "9abcdefgh",
                    "0123456\xC3\xA9"
                    "9abcdefgh"},
        DisplayCase{"nul byte is valid", "a\0b"s, "a\0b"s}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) {
      // Instances are named by position because the descriptions hold spaces and commas, which
      // gtest does not accept in test names.
      return "case" + std::to_string(info.index);
    });

// Unlike the table, this test cannot say where replacements belong, so it checks only the weaker
// property. The lambda returns whether the input was judged right.
TEST(ToDisplayText, JudgesEveryTwoAndThreeByteInputByTheStandardsRanges) {
  // The output is unchanged exactly when the input is valid; otherwise a U+FFFD shows.
  testing::for_each_short_utf8_input([](const std::string& bytes, bool valid) {
    const std::string shown = to_display_text(bytes);
    // An invalid input must both change and contain U+FFFD. The change check alone would accept
    // output that silently dropped the bad bytes.
    const bool right =
        valid ? shown == bytes : shown != bytes && shown.find(kR) != std::string::npos;
    EXPECT_TRUE(right) << ::testing::PrintToString(bytes) << " shown as "
                       << ::testing::PrintToString(shown);
    return right;
  });
}

// A lone E9 byte is not valid UTF-8, so only that byte becomes U+FFFD and the rest of the path
// stays byte for byte. The second path checks that all-ASCII input is untouched.
TEST(DisplayPath, ShowsInvalidComponentsWithReplacement) {
  EXPECT_EQ(display_path(std::filesystem::path("/media/AQUA/MUSIC/caf\xE9.mp3")),
            "/media/AQUA/MUSIC/caf" + kR + ".mp3");
  EXPECT_EQ(display_path(std::filesystem::path("/media/AQUA/SYSTEM/PL.TXT")),
            "/media/AQUA/SYSTEM/PL.TXT");
}

}  // namespace
}  // namespace velmora
