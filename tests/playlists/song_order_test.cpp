/*
 * Checks the natural name order and the song orders built on it. natural_cmp is tested against a
 * fixed table both ways round and for transitivity, and against reference_cmp, a plain
 * character-by-character version, on random names. NaturalKeys, built once per playlist, must
 * order every pair exactly as natural_cmp does. song_order must equal a stable sort of walk
 * indices by simple comparators. move_song must turn the displayed order into a stored custom
 * order, or change nothing.
 */
#include "playlists/song_order.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "playlists/unicode_lowercase.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Order = std::vector<std::size_t>;

// Twenty nines is 10^20 - 1 and the other is 10^20; both are past the 64-bit unsigned limit of
// about 1.8 * 10^19, so the expected -1 comes from comparing digit counts (20 against 21), not
// parsed integers.
const std::string kTwentyNines(20, '9');
const std::string kTwentyOneDigits = "1" + std::string(20, '0');

// expected is how a orders against b: -1 before, 0 equal, 1 after.
struct CmpCase {
  std::string a;
  std::string b;
  Ordering expected;
};

// Each case is checked both ways round, so the table also shows antisymmetry.
const std::vector<CmpCase>& natural_cases() {
  // A function-local static, built on first call and shared by every test that reads the table.
  static const std::vector<CmpCase> cases = {
      {"", "", 0},
      {"", "a", -1},
      {"a", "b", -1},
      {"B", "a", 1},
      {"track2.mp3", "track10.mp3", -1},
      {"a01.mp3", "a1.mp3", 0},
      {"x007y", "x7y", 0},
      {"Song.mp3", "song.mp3", 0},
      {"file.mp3", "file0.mp3", -1},
      {"file", "file0", -1},
      {"file0", "file00", 0},
      {"file0", "file1", -1},
      {"file00", "file1", -1},
      {"0", "", 1},
      {"Track 1.5.mp3", "Track 1.10.mp3", -1},
      {kTwentyNines, kTwentyOneDigits, -1},
      {"000000000000000000000000000042", "42", 0},
      {"a12", "a1b", 1},
      {"a1", "a-1", 1},
      {"a 1", "a1", -1},
      {"1", "a", -1},
      {"9", "A", -1},
      {"_intro", "Apple", -1},
      {"_intro", "apple", -1},
      {"_z", "a", -1},
      {"Zebra.mp3", "\u00e9cole.mp3", -1},
      {"Zebra.mp3", "\u00c9cole.mp3", -1},
      {"\u00e9cole.mp3", "\u00c9cole.mp3", 0},
      {"e", "\u00e9", -1},
      {"\u0130stanbul", "izzz", 1},
      {"\u0130stanbul", "Izzz", 1},
      {"\u0130", "i\u0307\u0308", 1},
      {"\u0130stanbul", "j", -1},
      {"\u0130stanbul", "Jaaa", -1},
      {"\u0130x", "i\u0307x", 1},
      {"track\u0663", "trackz", 1},
      {"track\u0663", "track3", 1},
      {"track\uff11", "trackz", 1},
      {"track\uff11", "track1", 1},
      {"\u212a", "k", 0},
      {"\u212a", "K", 0},
      {"\u212aey 2", "key 10", -1},
      {"\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c3", 0},
      {"\u03c2", "\u03c3", -1},
      {"\U00010d50", "\U00010d70", 0},
      // Long shared beginnings that end inside a digit run or a character.
      {"Long shared prefix 100", "Long shared prefix 99", 1},
      {"Long shared prefix 0100", "Long shared prefix 100", 0},
      {"Track 0000000012", "Track 00000000012", 0},
      {"Track 0000000012", "Track 0000000012b", -1},
      {"abcdefgh\u00e9", "abcdefgh\u00e8", 1},
      {"abcdefgh\u00c9x", "abcdefgh\u00e9X", 0},
      {"\u041f\u0435\u0441\u043d\u044f 10", "\u043f\u0435\u0441\u043d\u044f 9", 1},
      {"abcdefgh\xc3", "abcdefgh\xc3\xa9", 1},
      {"THE LONG SHARED PREFIX 10", "the long shared prefix 9", 1},
      {"abcdefg@", "ABCDEFG`", -1},
      {"ABCDEFG[", "abcdefg{", -1},
      {"abcdef\u0100", "abcdef\u0120", -1},
      // A digit run is its value, leading zeros dropped, up to the first character that is no
      // ASCII digit.
      {"007abc", "7abc", 0},
      {"007abc", "8abc", -1},
      {"000.mp3", "0.mp3", 0},
      {"000", "", 1},
      {"100", "1", 1},
      {"1020x3", "01020x3", 0},
      {"1020x3", "102x3", 1},
      {"1020x3", "1021x3", -1},
      {"1020x3", "1020x4", -1},
      {"12\u0663", "120", -1},
      {"12\u0663", "12", 1},
      // Bytes that are not UTF-8 read as U+FFFD, one per byte.
      {"\xff", "\ufffd", 0},
      {"\xff", "z", 1},
      {"a\xc3", "a\ufffd", 0},
      {"a\xc3", "a\u00e9", 1},
      {"\xc0\xaf", "\ufffd\ufffd", 0},
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd", 0},
      {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd", 0},
      {"\xe2\x82", "\ufffd\ufffd", 0},
      {"\xe2\x82x", "\ufffd\ufffdx", 0},
  };
  return cases;
}

// Checking the swapped pair against -expected makes every row test antisymmetry as well.
TEST(NaturalCmp, OrdersTheTableBothWaysRound) {
  for (const CmpCase& c : natural_cases()) {
    EXPECT_EQ(natural_cmp(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(natural_cmp(c.b, c.a), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

// A sort needs a consistent order: check every triple of the names in the table.
TEST(NaturalCmp, IsTransitiveOverTheTableNames) {
  // Names appear once per row they are in, so duplicates are kept; they only repeat triples.
  std::vector<std::string> names;
  for (const CmpCase& c : natural_cases()) {
    names.push_back(c.a);
    names.push_back(c.b);
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const Ordering ab = natural_cmp(a, b);
      for (const std::string& c : names) {
        const Ordering bc = natural_cmp(b, c);
        // If a <= b and b <= c, then a <= c must hold.
        if (ab <= 0 && bc <= 0) {
          ASSERT_LE(natural_cmp(a, c), 0) << a << " | " << b << " | " << c;
        }
        // Names that compare equal must compare alike with every third name, e.g. "a01.mp3" and
        // "a1.mp3" against any c.
        if (ab == 0) {
          ASSERT_EQ(natural_cmp(a, c), bc) << a << " | " << b << " | " << c;
        }
      }
    }
  }
}

// The comparison written plainly, character by character, to check the fast paths against.
Ordering reference_cmp(const std::string& a, const std::string& b) {
  // Bad bytes come out as U+FFFD from Utf8Cursor, so both sides compare over the same decoded
  // characters.
  const auto decode = [](const std::string& text) {
    std::vector<char32_t> chars;
    Utf8Cursor cursor(text);
    while (!cursor.at_end()) {
      chars.push_back(cursor.take());
    }
    return chars;
  };
  const std::vector<char32_t> x = decode(a);
  const std::vector<char32_t> y = decode(b);
  const auto is_digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    // An exhausted side sorts first, and both exhausted together means equal; this makes "" before
    // "0" and "file" before "file0".
    if (i == x.size()) {
      return j == y.size() ? 0 : -1;
    }
    if (j == y.size()) {
      return 1;
    }
    if (is_digit(x[i]) && is_digit(y[j])) {
      // Consumes the whole run and drops leading zeros, so "0100" and "100" both give "100" and an
      // all-zero run gives an empty string. A shorter stripped run is smaller, and equal lengths
      // compare digit by digit, which is numeric order: "100" against "99" is 3 digits against 2,
      // giving 1.
      const auto run = [&](const std::vector<char32_t>& chars, std::size_t& k) {
        std::u32string digits;
        for (; k < chars.size() && is_digit(chars[k]); ++k) {
          if (!digits.empty() || chars[k] != U'0') {
            digits.push_back(chars[k]);
          }
        }
        return digits;
      };
      const std::u32string run_a = run(x, i);
      const std::u32string run_b = run(y, j);
      if (run_a.size() != run_b.size()) {
        return run_a.size() < run_b.size() ? -1 : 1;
      }
      if (run_a != run_b) {
        return run_a < run_b ? -1 : 1;
      }
      // Equal runs resume with the following characters, so "file0" and "file00" stay equal and
      // "1020x3" against "1020x4" is settled at the last character.
      continue;
    }
    // Each side advances one character and its lowercase mapping is compared whole, as code point
    // sequences. A mapping of several characters is set against the other side's single mapping,
    // not against its next few characters. Lowercasing puts 'A' at 'a' (0x61), after '_' (0x5F).
    const LowercaseMapping lower_a = lowercase_mapping(x[i++]);
    const LowercaseMapping lower_b = lowercase_mapping(y[j++]);
    const std::u32string mapped_a(lower_a.chars.begin(), lower_a.chars.begin() + lower_a.size);
    const std::u32string mapped_b(lower_b.chars.begin(), lower_b.chars.begin() + lower_b.size);
    if (mapped_a != mapped_b) {
      return mapped_a < mapped_b ? -1 : 1;
    }
  }
}

// Names put together from pieces that stress the edges of the natural order: digit runs with
// and without zeros, long enough for counts of more than one byte; the ASCII characters around
// the digits and the letters; letters whose lowercase forms are longer, in another range or
// in ASCII; digits of other scripts; and bytes that are not UTF-8.
class RandomNames {
 public:
  // A fixed seed makes every run draw the same names, so a failure repeats.
  explicit RandomNames(std::uint32_t seed) : random_(seed) {}

  // Uniform over 0 to n - 1; every caller passes n of at least 1.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  // Zero pieces gives an empty name. Joined pieces can form characters neither had alone: "\xc3"
  // followed by "\x80" decodes as one valid character.
  std::string name(std::size_t pieces_count) {
    std::string text;
    for (std::size_t k = 0; k < pieces_count; ++k) {
      text += pieces()[pick(pieces().size())];
    }
    return text;
  }

 private:
  static const std::vector<std::string>& pieces() {
    static const std::vector<std::string> pieces = {
        "0",
        "00",
        "1",
        "7",
        "9",
        "42",
        "0000000009",
        "00000000010",
        std::string(127, '9'),
        "1" + std::string(127, '0'),
        std::string(255, '8'),
        "1" + std::string(255, '0'),
        " ",
        ".",
        "-",
        "_",
        "@",
        "`",
        "[",
        "{",
        "/",
        ":",
        "\x7f",
        "a",
        "A",
        "i",
        "I",
        "j",
        "J",
        "k",
        "K",
        "z",
        "Z",
        "\u212a",
        "\u0130",
        "i\u0307",
        "\u0307",
        "\u00df",
        "\u1e9e",
        "\u00e9",
        "\u00c9",
        "\u023a",
        "\u2c65",
        "\u03a3",
        "\u03c3",
        "\u03c2",
        "\u0663",
        "\uff11",
        "\u4e2d",
        "\ufffd",
        "\U00010d50",
        "\U00010d70",
        "\U0001f3b5",
        "\xff",
        "\xc3",
        "\x80",
        "\xe2\x82",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "Track ",
        "track",
        "abcdefgh",
        "ABCDEFGHIJ",
    };
    return pieces;
  }

  std::mt19937 random_;
};

TEST(NaturalCmp, AgreesWithThePlainComparisonOnRandomNames) {
  RandomNames random(20261216);
  for (int round = 0; round < 20000; ++round) {
    // A shared beginning makes the fast skip over shared bytes do real work.
    const std::string shared = random.name(random.pick(6));
    const std::string a = shared + random.name(random.pick(5));
    const std::string b = shared + random.name(random.pick(5));
    ASSERT_EQ(natural_cmp(a, b), reference_cmp(a, b)) << '"' << a << "\" vs \"" << b << '"';
  }
}

// modified defaults to 0, so name-only songs all tie on time.
Song song(std::string name, FileTime modified = 0) {
  Song s;
  s.name = std::move(name);
  s.modified = modified;
  return s;
}

TEST(Utf8Cursor, DecodesCharactersAndReplacesBadBytes) {
  struct Case {
    std::string text;
    std::vector<char32_t> chars;
  };
  // Each byte of an overlong, truncated or out-of-range sequence becomes its own U+FFFD:
  // "\xe0\x80\x80" gives three, "\xf5\x80" gives two.
  const std::vector<Case> cases = {
      {"aZ", {U'a', U'Z'}},
      {"\u00e9\u20ac\U0001f3b5", {0xE9, 0x20AC, 0x1F3B5}},
      {"\U0010ffff", {0x10FFFF}},
      {"\x80x", {0xFFFD, U'x'}},
      {"\xc3", {0xFFFD}},
      {"\xc3x", {0xFFFD, U'x'}},
      {"\xe0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xf0\x9f\x8e", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xf5\x80", {0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) {
    Utf8Cursor cursor(c.text);
    std::vector<char32_t> read;
    while (!cursor.at_end()) {
      read.push_back(cursor.take());
    }
    EXPECT_EQ(read, c.chars) << c.text;
  }
}

// Song i has names[i] and time 0, so indices match the name list.
std::vector<Song> songs_named(const std::vector<std::string>& names) {
  std::vector<Song> songs;
  for (const std::string& name : names) {
    songs.push_back(song(name));
  }
  return songs;
}

// Three-way, from the one comparison that the sorts make of two keys.
Ordering key_order(const NaturalKeys& keys, std::size_t x, std::size_t y) {
  // Equal exactly when neither index is less, e.g. "a01.mp3" and "a1.mp3".
  return keys.less(x, y) ? -1 : keys.less(y, x) ? 1 : 0;
}

TEST(NaturalKeys, OrderTheTableLikeNaturalCmp) {
  for (const CmpCase& c : natural_cases()) {
    // Index 0 holds a and index 1 holds b.
    const NaturalKeys keys(songs_named({c.a, c.b}));
    EXPECT_EQ(key_order(keys, 0, 1), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(key_order(keys, 1, 0), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
    // less must be strict: false for names that compare equal.
    EXPECT_EQ(keys.less(0, 1), c.expected < 0) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// Every pair of a few thousand names, many close to each other; and the keys of only some of
// the songs, as the date orders build them for songs of equal times.
TEST(NaturalKeys, CompareExactlyAsNaturalCmpOnRandomNames) {
  RandomNames random(7);
  for (int round = 0; round < 30; ++round) {
    // The empty beginning and two random ones make many names share long starts.
    const std::vector<std::string> beginnings = {"", random.name(2), random.name(5)};
    std::vector<std::string> names;
    std::vector<bool> wanted;
    for (int i = 0; i < 150; ++i) {
      names.push_back(beginnings[random.pick(3)] + random.name(random.pick(7)));
      // About one song in three gets a key in the partial set.
      wanted.push_back(random.pick(3) == 0);
    }
    const std::vector<Song> songs = songs_named(names);
    const NaturalKeys all(songs);
    const NaturalKeys some(songs, wanted);
    for (std::size_t x = 0; x < names.size(); ++x) {
      for (std::size_t y = 0; y < names.size(); ++y) {
        const Ordering expected = natural_cmp(names[x], names[y]);
        ASSERT_EQ(key_order(all, x, y), expected)
            << '"' << names[x] << "\" vs \"" << names[y] << '"';
        ASSERT_EQ(all.less(x, y), expected < 0) << '"' << names[x] << "\" vs \"" << names[y] << '"';
        // Only pairs whose songs both have keys are compared in the partial set.
        if (wanted[x] && wanted[y]) {
          ASSERT_EQ(key_order(some, x, y), expected)
              << '"' << names[x] << "\" vs \"" << names[y] << '"';
        }
      }
    }
  }
}

// Each order as a plain comparator of two songs, for the sorts to be checked against.
Ordering three_way(FileTime a, FileTime b) {
  // Gives -1, 0 or 1 without subtracting, so the minimum and maximum FileTime cannot overflow.
  return (a > b) - (a < b);
}

Ordering cmp_name_a_to_z(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  return natural_cmp(songs[x].name, songs[y].name);
}

Ordering cmp_name_z_to_a(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  // Arguments swap, but equal names still give 0, so ties keep walk order instead of reversing.
  return natural_cmp(songs[y].name, songs[x].name);
}

Ordering cmp_newest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  // Times swap for newest first, yet the name tie-break stays A to Z.
  const Ordering by_time = three_way(songs[y].modified, songs[x].modified);
  return by_time != 0 ? by_time : natural_cmp(songs[x].name, songs[y].name);
}

Ordering cmp_oldest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  const Ordering by_time = three_way(songs[x].modified, songs[y].modified);
  return by_time != 0 ? by_time : natural_cmp(songs[x].name, songs[y].name);
}

// custom_order is left unset.
PlaylistPlan playlist_of(std::vector<Song> songs, SortOrder order) {
  PlaylistPlan playlist;
  playlist.folder = "Album";
  playlist.songs = std::move(songs);
  playlist.order = order;
  return playlist;
}

TEST(Comparators, DateOrdersBreakTiesByNameAToZ) {
  // Songs 0 and 3 have equal names ("b", "B") and equal times, so every order calls them equal.
  const std::vector<Song> songs = {song("b", 5), song("a", 5), song("c", 9), song("B", 5)};
  struct Case {
    Ordering (*compare)(const std::vector<Song>&, std::size_t, std::size_t);
    std::size_t x;
    std::size_t y;
    Ordering expected;
  };
  // For example, newest first on 2 against 0 takes three_way(5, 9) = -1, so "c" comes first.
  const std::vector<Case> cases = {
      {cmp_name_a_to_z, 0, 1, 1},  {cmp_name_z_to_a, 0, 1, -1},  {cmp_name_a_to_z, 0, 3, 0},
      {cmp_name_z_to_a, 0, 3, 0},  {cmp_newest_first, 2, 0, -1}, {cmp_newest_first, 0, 1, 1},
      {cmp_newest_first, 0, 3, 0}, {cmp_oldest_first, 2, 0, 1},  {cmp_oldest_first, 0, 1, 1},
      {cmp_oldest_first, 0, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.compare(songs, c.x, c.y), c.expected) << c.x << " vs " << c.y;
  }
}

TEST(SongOrder, SortsByEachOrderStablyFromWalkOrder) {
  struct Case {
    std::vector<Song> songs;
    SortOrder order;
    Order expected;
  };
  const std::vector<Song> tracks = {song("track10.mp3"), song("track2.mp3"), song("Track1.mp3")};
  const std::vector<Song> same_names = {song("a1.mp3"), song("a01.mp3"), song("A1.MP3")};
  // Newest first: "c" (9), then the songs at 5 by name, a(1), a(3), b(0), then "d" (-3). The two
  // "a" keep walk order 1 before 3, even under Z to A.
  const std::vector<Song> dated = {song("b", 5), song("a", 5), song("c", 9), song("a", 5),
                                   song("d", -3)};
  // Times one apart must not be treated as equal.
  const std::vector<Song> one_apart = {song("a", 100), song("b", 101)};
  // Custom with no stored custom order gives walk order, as does an empty playlist under any
  // order.
  const std::vector<Case> cases = {
      {tracks, SortOrder::NameAToZ, {2, 1, 0}},
      {tracks, SortOrder::NameZToA, {0, 1, 2}},
      {same_names, SortOrder::NameAToZ, {0, 1, 2}},
      {same_names, SortOrder::NameZToA, {0, 1, 2}},
      {dated, SortOrder::NewestFirst, {2, 1, 3, 0, 4}},
      {dated, SortOrder::OldestFirst, {4, 1, 3, 0, 2}},
      {dated, SortOrder::NameZToA, {4, 2, 0, 1, 3}},
      {one_apart, SortOrder::NewestFirst, {1, 0}},
      {one_apart, SortOrder::OldestFirst, {0, 1}},
      {tracks, SortOrder::Custom, {0, 1, 2}},
      {{}, SortOrder::NameAToZ, {}},
      {{}, SortOrder::Custom, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(song_order(playlist_of(c.songs, c.order)), c.expected)
        << "order " << static_cast<int>(c.order);
  }
}

TEST(SongOrder, OneSongGivesZeroUnderEveryOrder) {
  for (SortOrder order : {SortOrder::NameAToZ, SortOrder::NameZToA, SortOrder::NewestFirst,
                          SortOrder::OldestFirst, SortOrder::Custom}) {
    EXPECT_THAT(song_order(playlist_of({song("only.mp3", 7)}, order)), ElementsAre(0u));
  }
}

// The stored custom order is used only while order is Custom, and song_order hands back its own
// vector.
TEST(SongOrder, CustomOrderIsReadOnlyUnderCustomAndReturnedAsACopy) {
  PlaylistPlan playlist = playlist_of({song("c"), song("a"), song("b")}, SortOrder::Custom);
  playlist.custom_order = Order{2, 0, 1};

  Order shown = song_order(playlist);
  EXPECT_THAT(shown, ElementsAre(2u, 0u, 1u));
  shown[0] = 1;
  EXPECT_THAT(*playlist.custom_order, ElementsAre(2u, 0u, 1u));

  playlist.order = SortOrder::NameAToZ;
  // Under A to Z the walk order c, a, b shows as a(1), b(2), c(0).
  EXPECT_THAT(song_order(playlist), ElementsAre(1u, 2u, 0u));
  EXPECT_THAT(*playlist.custom_order, ElementsAre(2u, 0u, 1u));
}

// Walk order γ α δ β, so that the displayed order α β γ δ differs from it.
PlaylistPlan greek_playlist(SortOrder order) {
  return playlist_of(
      {song("3 gamma", 30), song("1 alpha", 10), song("4 delta", 40), song("2 beta", 20)}, order);
}
// Walk-order indices of each song.
constexpr std::size_t kGamma = 0, kAlpha = 1, kDelta = 2, kBeta = 3;

TEST(MoveSong, MovesTheDisplayedRowAndStoresACustomOrder) {
  struct Case {
    std::size_t from;
    std::size_t to;
    Order expected;
  };
  // to is a gap from 0 to n counted before the row is taken out. From α β γ δ, {0, 4} puts α after
  // δ, and {1, 3} puts β before δ, giving α γ β δ, which {2, 1} reaches too.
  const std::vector<Case> cases = {
      {0, 4, {kBeta, kGamma, kDelta, kAlpha}}, {3, 0, {kDelta, kAlpha, kBeta, kGamma}},
      {1, 3, {kAlpha, kGamma, kBeta, kDelta}}, {2, 1, {kAlpha, kGamma, kBeta, kDelta}},
      {0, 2, {kBeta, kAlpha, kGamma, kDelta}}, {3, 2, {kAlpha, kBeta, kDelta, kGamma}},
  };
  for (const Case& c : cases) {
    PlaylistPlan playlist = greek_playlist(SortOrder::NameAToZ);
    move_song(playlist, c.from, c.to);
    EXPECT_EQ(playlist.order, SortOrder::Custom) << c.from << " to " << c.to;
    ASSERT_TRUE(playlist.custom_order.has_value()) << c.from << " to " << c.to;
    EXPECT_EQ(*playlist.custom_order, c.expected) << c.from << " to " << c.to;
    EXPECT_EQ(song_order(playlist), c.expected) << c.from << " to " << c.to;
  }
}

TEST(MoveSong, AppliesToTheOrderOnDisplayAndDropsAnEarlierCustomOrder) {
  PlaylistPlan playlist = greek_playlist(SortOrder::NewestFirst);
  playlist.custom_order = Order{0, 1, 2, 3};
  // Newest first shows δ γ β α; moving the last row to the top gives α δ γ β.
  move_song(playlist, 3, 0);
  EXPECT_EQ(playlist.order, SortOrder::Custom);
  EXPECT_THAT(*playlist.custom_order, ElementsAreArray({kAlpha, kDelta, kGamma, kBeta}));

  // A further move starts from the stored custom order.
  move_song(playlist, 0, 4);
  EXPECT_THAT(*playlist.custom_order, ElementsAreArray({kDelta, kGamma, kBeta, kAlpha}));
}

TEST(MoveSong, LeavesThePlaylistAloneForItsOwnPlaceOrOutsideTheList) {
  struct Case {
    std::size_t songs;
    std::size_t from;
    std::size_t to;
  };
  // to equal to from or from + 1 leaves the row where it is; from at or past n, or to past n,
  // falls outside the list; n of 0 or 1 has nothing to move.
  const std::vector<Case> cases = {
      {4, 1, 1}, {4, 1, 2}, {4, 3, 3}, {4, 3, 4}, {4, 4, 0},
      {4, 0, 5}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    PlaylistPlan playlist = greek_playlist(SortOrder::OldestFirst);
    playlist.songs.resize(c.songs);
    // Taken under Z to A so it differs from the oldest-first display and any change would show.
    const Order earlier = song_order(playlist_of(playlist.songs, SortOrder::NameZToA));
    playlist.custom_order = earlier;
    move_song(playlist, c.from, c.to);
    EXPECT_EQ(playlist.order, SortOrder::OldestFirst) << c.from << " to " << c.to;
    EXPECT_EQ(playlist.custom_order, earlier) << c.from << " to " << c.to;
  }
}

// Indices start in walk order and std::stable_sort keeps that order among ties, the behaviour
// song_order is held to.
Order stable_sorted_walk_order(const std::vector<Song>& songs,
                               Ordering (*compare)(const std::vector<Song>&, std::size_t,
                                                   std::size_t)) {
  Order order(songs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return compare(songs, x, y) < 0; });
  return order;
}

// Random playlists with many names that compare equal and many equal times, against a plain
// stable sort by the comparators.
TEST(SongOrder, EqualsAStableSortByTheComparatorsOnRandomPlaylists) {
  struct Case {
    SortOrder order;
    Ordering (*compare)(const std::vector<Song>&, std::size_t, std::size_t);
  };
  const std::vector<Case> cases = {
      {SortOrder::NameAToZ, cmp_name_a_to_z},
      {SortOrder::NameZToA, cmp_name_z_to_a},
      {SortOrder::NewestFirst, cmp_newest_first},
      {SortOrder::OldestFirst, cmp_oldest_first},
  };
  // The extremes of FileTime test that time ties and orders survive the ends of its range.
  const std::vector<FileTime> times = {
      std::numeric_limits<FileTime>::min(), -1, 0, 1, 133'000'000'000'000'000,
      std::numeric_limits<FileTime>::max()};
  RandomNames random(1601);
  for (int round = 0; round < 3000; ++round) {
    // From 0 to 32 songs, so empty playlists are included.
    std::vector<Song> songs(random.pick(33));
    // Some playlists share a few times among all songs, others hardly any.
    const std::size_t distinct_times = random.pick(2) == 0 ? 3 : times.size();
    for (Song& s : songs) {
      // Names of one or two pieces often compare equal.
      s.name = random.name(random.pick(2) == 0 ? 1 + random.pick(2) : random.pick(8));
      s.modified = times[random.pick(distinct_times)];
    }
    // One playlist serves every case; only its order changes.
    PlaylistPlan playlist = playlist_of(songs, SortOrder::NameAToZ);
    for (const Case& c : cases) {
      playlist.order = c.order;
      ASSERT_EQ(song_order(playlist), stable_sorted_walk_order(songs, c.compare))
          << "round " << round << ", order " << static_cast<int>(c.order);
    }
  }
}

}  // namespace
}  // namespace velmora
