/*
 * Tests the UTF-8 primitives. decode_utf8 reads one sequence at an offset and reports its value,
 * length and status, and for bad input how many bytes one U+FFFD covers. append_utf8 and
 * write_utf8 encode, end_of_valid_utf8 finds where the valid run ends, and is_valid_utf8 judges a
 * whole string. Table cases pin the boundaries, a round trip covers every value up to U+1FFFFF,
 * and views cut mid-character check that no read passes a view's end.
 */
#include "playlists/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "short_utf8_inputs.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;
using S = Utf8Status;

// One decode_utf8 expectation: the text, the byte offset to read at, and the value, length and
// status the read must report.
struct DecodeCase {
  const char* what;
  std::string text;
  std::size_t at;
  char32_t code_point;
  std::size_t length;
  Utf8Status status;
  std::size_t replaced;  // bytes one U+FFFD stands for; only for a sequence that is not valid
};

// The table shows two shapes of failure. An Overlong, Surrogate or TooLarge sequence is complete,
// so the read gives its decoded value and full length, yet only one byte is replaced. A Broken
// read gives 0xFFFD with the length of the valid prefix: E2 82 z gives 2, while E0 80 z gives 1
// because 80 may not follow E0.
TEST(DecodeUtf8, ReadsOneSequenceAndTellsWhatIsWrongWithIt) {
  const std::vector<DecodeCase> cases = {
      {"ascii", "Az", 0, U'A', 1, S::Valid, 0},
      {"nul", "\0"s, 0, 0, 1, S::Valid, 0},
      {"last one-byte", "\x7F", 0, 0x7F, 1, S::Valid, 0},
      {"first two-byte", "\xC2\x80", 0, 0x80, 2, S::Valid, 0},
      {"two-byte before more text", "\xC3\xA9z", 0, 0xE9, 2, S::Valid, 0},
      {"last two-byte", "\xDF\xBF", 0, 0x7FF, 2, S::Valid, 0},
      {"first three-byte", "\xE0\xA0\x80", 0, 0x800, 3, S::Valid, 0},
      {"just before the surrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3, S::Valid, 0},
      {"just after the surrogates", "\xEE\x80\x80", 0, 0xE000, 3, S::Valid, 0},
      {"last three-byte", "\xEF\xBF\xBF", 0, 0xFFFF, 3, S::Valid, 0},
      {"first four-byte", "\xF0\x90\x80\x80", 0, 0x10000, 4, S::Valid, 0},
      {"last code point", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, S::Valid, 0},
      {"at a later place", "ab\xE2\x82\xAC", 2, 0x20AC, 3, S::Valid, 0},
      {"overlong two-byte slash", "\xC0\xAF", 0, 0x2F, 2, S::Overlong, 1},
      {"overlong two-byte, highest", "\xC1\xBF", 0, 0x7F, 2, S::Overlong, 1},
      {"overlong three-byte slash", "\xE0\x80\xAF", 0, 0x2F, 3, S::Overlong, 1},
      {"overlong three-byte, highest", "\xE0\x9F\xBF", 0, 0x7FF, 3, S::Overlong, 1},
      {"overlong four-byte slash", "\xF0\x80\x80\xAF", 0, 0x2F, 4, S::Overlong, 1},
      {"overlong four-byte, highest", "\xF0\x8F\xBF\xBF", 0, 0xFFFF, 4, S::Overlong, 1},
      {"first surrogate", "\xED\xA0\x80", 0, 0xD800, 3, S::Surrogate, 1},
      {"last surrogate", "\xED\xBF\xBF", 0, 0xDFFF, 3, S::Surrogate, 1},
      {"just above U+10FFFF", "\xF4\x90\x80\x80", 0, 0x110000, 4, S::TooLarge, 1},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0x140000, 4, S::TooLarge, 1},
      {"lead F7, highest", "\xF7\xBF\xBF\xBF", 0, 0x1FFFFF, 4, S::TooLarge, 1},
      {"two-byte cut by the end", "\xC3", 0, 0xFFFD, 1, S::Broken, 1},
      {"three-byte cut by the end", "\xE2\x82", 0, 0xFFFD, 2, S::Broken, 2},
      {"four-byte cut by the end", "\xF0\x9F\x8E", 0, 0xFFFD, 3, S::Broken, 3},
      {"cut at a later place", "ab\xE2\x82", 2, 0xFFFD, 2, S::Broken, 2},
      {"overlong beginning cut by the end", "\xE0\x80", 0, 0xFFFD, 1, S::Broken, 1},
      {"too large beginning cut by the end", "\xF4\x90\x80", 0, 0xFFFD, 1, S::Broken, 1},
      {"stray continuation byte", "\x80z", 0, 0xFFFD, 1, S::Broken, 1},
      {"last continuation byte", "\xBF", 0, 0xFFFD, 1, S::Broken, 1},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0xFFFD, 1, S::Broken, 1},
      {"byte FF", "\xFF", 0, 0xFFFD, 1, S::Broken, 1},
      {"two-byte lead before ascii", "\xC3z", 0, 0xFFFD, 1, S::Broken, 1},
      {"three-byte lead before another lead", "\xE2\xC3\xA9", 0, 0xFFFD, 1, S::Broken, 1},
      {"three-byte broken at its last byte", "\xE2\x82z", 0, 0xFFFD, 2, S::Broken, 2},
      {"four-byte broken at its last byte", "\xF0\x9F\x8Ez", 0, 0xFFFD, 3, S::Broken, 3},
      {"overlong beginning broken", "\xE0\x80z", 0, 0xFFFD, 1, S::Broken, 1},
      {"surrogate beginning broken", "\xED\xA0z", 0, 0xFFFD, 1, S::Broken, 1},
      {"lead C0 broken", "\xC0z", 0, 0xFFFD, 1, S::Broken, 1},
  };
  for (const DecodeCase& c : cases) {
    const Utf8Char read = decode_utf8(c.text, c.at);
    EXPECT_EQ(read.status, c.status) << c.what;
    EXPECT_EQ(read.code_point, c.code_point) << c.what;
    EXPECT_EQ(read.length, c.length) << c.what;
    // replaced is 0 in valid rows and means nothing there, so ill_formed_length is checked only
    // for bad sequences.
    if (c.status != S::Valid) {
      EXPECT_EQ(read.ill_formed_length(), c.replaced) << c.what;
    }
  }
}

// Every value up to U+1FFFFF written and read back: valid as what it is, or wrong in the one
// way its value is.
TEST(DecodeUtf8, ReadsBackEveryValueTheWriterWrites) {
  // The loop runs past U+10FFFF to 0x1FFFFF, the largest value four bytes can carry (21 bits).
  // This makes the writer's output for surrogates and too-large values read back as well.
  for (std::uint32_t value = 0; value <= 0x1FFFFF; ++value) {
    const char32_t c = value;
    std::string bytes;
    append_utf8(bytes, c);
    // write_utf8 fills a caller's buffer and returns the byte count; four bytes fit any value in
    // the loop, and the result must equal append_utf8's byte for byte.
    char written[4];
    ASSERT_EQ(std::string(written, write_utf8(c, written)), bytes) << value;
    const Utf8Char read = decode_utf8(bytes, 0);
    // The status follows from the value alone. For example, 0xD800 must read as Surrogate and
    // 0x110000 as TooLarge, each still with its value and full length, so the round trip holds
    // even for values that are not valid.
    const Utf8Status expected = c >= 0xD800 && c <= 0xDFFF ? S::Surrogate
                                : c > 0x10FFFF             ? S::TooLarge
                                                           : S::Valid;
    ASSERT_EQ(read.status, expected) << value;
    ASSERT_EQ(read.code_point, c) << value;
    ASSERT_EQ(read.length, bytes.size()) << value;
    // is_valid_utf8 must agree with decode_utf8 on every input of a single character.
    ASSERT_EQ(is_valid_utf8(bytes), expected == S::Valid) << value;
  }
}

// end_of_valid_utf8 returns the offset of the first sequence at or after from that is not valid,
// or the text's size. from may equal the size, as in the abc row starting at 3.
TEST(EndOfValidUtf8, StopsAtTheFirstSequenceThatIsNotValid) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t end;
  };
  // Worked rows: D0 9A D0 C3 A9 ends at 2, because the second D0 is cut by the lead C3. In the row
  // ending at 18, seven ASCII bytes, a two-byte character and nine ASCII bytes add up to 18 before
  // the surrogate.
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"abc", 0, 3},
      {"abc", 3, 3},
      {"ab\xFF", 0, 2},
      {"\xFF"
       "ab",
       1, 3},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", 0, 14},
      {"0123456789\xC3", 0, 10},
      {"0123456\xC3\xA9"
       "9abcdefgh\xED\xA0\x80",
       0, 18},
      {"\xD0\x9A\xD0\xC3\xA9", 0, 2},
      {"\xE4\xB8\x80\xE4\xB8", 0, 3},
      {"\xE4\xB8\x80\xE0\x80\x80", 0, 3},
      {"\xF0\x9F\x8E\xB5\xF4\x90\x80\x80", 0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(end_of_valid_utf8(c.text, c.from), c.end) << c.text << " from " << c.from;
  }
}

// Views cut from a longer valid text at every length: the bytes after the cut are there in
// memory and would make a character whole, but lie outside the text.
TEST(EndOfValidUtf8, ReadsNothingPastTheEndOfTheText) {
  // The text holds ten ASCII bytes, then three-, two- and four-byte characters, then eight ASCII
  // bytes, giving boundaries 10, 13, 15, 19 and 20 to 27 as listed.
  const std::string text =
      "abcdefghij\xE4\xB8\x80\xD0\x9A\xF0\x9F\x8E\xB5"
      "abcdefgh";
  const std::vector<std::size_t> boundaries = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               13, 15, 19, 20, 21, 22, 23, 24, 25, 26, 27};
  // A cut at 17 falls inside the four-byte character that starts at 15. It must give end 15 and a
  // Broken read of length 2, so the decoder stopped at the view's end although the rest of the
  // character sits in memory.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string_view view(text.data(), cut);
    std::size_t last = 0;
    for (const std::size_t b : boundaries) {
      // The list is ascending, so last ends as the greatest boundary not past the cut.
      last = b <= cut ? b : last;
    }
    EXPECT_EQ(end_of_valid_utf8(view, 0), last) << "cut at " << cut;
    if (last < cut) {
      EXPECT_EQ(decode_utf8(view, last).status, S::Broken) << "cut at " << cut;
      EXPECT_EQ(decode_utf8(view, last).length, cut - last) << "cut at " << cut;
    }
  }
}

TEST(Utf8Validation, JudgesEveryTwoAndThreeByteInputByTheStandardsRanges) {
  // The generator supplies each input's validity under the standard's byte ranges. The lambda
  // returns whether the judgement matched.
  testing::for_each_short_utf8_input([](const std::string& bytes, bool valid) {
    const bool judged = is_valid_utf8(bytes);
    EXPECT_EQ(judged, valid) << ::testing::PrintToString(bytes);
    return judged == valid;
  });
  // Cut short at the end, and after an eight-byte run of ASCII.
  EXPECT_FALSE(is_valid_utf8("\xD0"));
  EXPECT_FALSE(is_valid_utf8("\xE4\xB8"));
  // The same cut character must still be rejected after eight ASCII bytes, and the next line
  // accepts that prefix once it is completed.
  EXPECT_FALSE(is_valid_utf8("abcdefgh\xE4\xB8"));
  EXPECT_TRUE(is_valid_utf8("abcdefgh\xE4\xB8\x80\xD0\x9A"));
}

}  // namespace
}  // namespace velmora
