#include "playlists/song_order.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include "playlists/unicode_lowercase.hpp"
#include "playlists/utf8.hpp"

namespace velmora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

template <typename T>
Ordering three_way(T a, T b) {
  return (a > b) - (a < b);
}

unsigned char ascii_lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Code point by code point; a mapping that is the beginning of the other is less.
Ordering compare_mappings(const LowercaseMapping& a, const LowercaseMapping& b) {
  const std::size_t common = std::min(a.size, b.size);
  for (std::size_t i = 0; i < common; ++i) {
    if (a.chars[i] != b.chars[i]) {
      return three_way(a.chars[i], b.chars[i]);
    }
  }
  return three_way(a.size, b.size);
}

bool is_continuation_at(std::string_view text, std::size_t index) {
  return index < text.size() && is_continuation(static_cast<unsigned char>(text[index]));
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Steps back from where the texts first differ to where the walk can start: a character
// boundary in both texts (never a continuation byte), before any digit run that the shared
// bytes end in.
std::size_t resume_point(std::string_view a, std::string_view b, std::size_t same) {
  std::size_t start = same;
  while (start > 0 && (is_continuation_at(a, start) || is_continuation_at(b, start))) {
    --start;
  }
  while (start > 0 && is_ascii_digit(a[start - 1])) {
    --start;
  }
  return start;
}

// Each ASCII capital of the eight bytes made small; every other byte, also above 0x7F, kept.
std::uint64_t ascii_lower_word(std::uint64_t bytes) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::uint64_t kEach = 0x0101010101010101;
  // With the top bit of each byte set, the subtractions cannot borrow from the next byte.
  const std::uint64_t low_seven = bytes | kHigh;
  const std::uint64_t from_a = low_seven - kEach * 'A';
  const std::uint64_t past_z = low_seven - kEach * ('Z' + 1);
  const std::uint64_t capitals = from_a & ~past_z & ~bytes & kHigh;
  return bytes | (capitals >> 2);
}

// How far both texts agree byte for byte, ASCII case aside. Such bytes compare equal, so the
// walk may skip them; a word at a time, because names in one folder often share long
// beginnings.
std::size_t shared_prefix(std::string_view a, std::string_view b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t same = 0;
  while (same + sizeof(std::uint64_t) <= limit) {
    std::uint64_t word_a = 0;
    std::uint64_t word_b = 0;
    std::memcpy(&word_a, a.data() + same, sizeof word_a);
    std::memcpy(&word_b, b.data() + same, sizeof word_b);
    const std::uint64_t differing = ascii_lower_word(word_a) ^ ascii_lower_word(word_b);
    if (differing != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return same + static_cast<std::size_t>(std::countr_zero(differing)) / 8;
      }
      break;
    }
    same += sizeof(std::uint64_t);
  }
  while (same < limit && ascii_lower(static_cast<unsigned char>(a[same])) ==
                             ascii_lower(static_cast<unsigned char>(b[same]))) {
    ++same;
  }
  return same;
}

// Well-formed characters only; a byte that does not begin one reads as U+FFFD and is taken
// alone.
inline char32_t take_char(std::string_view text, std::size_t& position) {
  if (position == text.size()) {
    return kReplacement;
  }
  const Utf8Char c = decode_utf8(text, position);
  if (c.status != Utf8Status::Valid) {
    ++position;
    return kReplacement;
  }
  position += c.length;
  return c.code_point;
}

inline std::string_view digit_run(Utf8Cursor& cursor) {
  while (cursor.at_ascii_digit() && cursor.next_byte() == '0') {
    cursor.skip_ascii();
  }
  const std::size_t first_nonzero = cursor.position();
  while (cursor.at_ascii_digit()) {
    cursor.skip_ascii();
  }
  return {cursor.text().data() + first_nonzero, cursor.position() - first_nonzero};
}

// Longer runs (without leading zeros) are larger; equal lengths compare digit by digit. Runs
// are short, so a plain loop beats a call to memcmp.
inline Ordering compare_digit_runs(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return three_way(a.size(), b.size());
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return three_way(a[i], b[i]);
    }
  }
  return 0;
}

// A key is a string of bytes, one token after another, chosen so that comparing two keys byte
// by byte gives natural_cmp's result:
// - a digit run is kRunMarker, the run's length without leading zeros (as a count code), then
//   those digits;
// - any other character is the first character of its lowercase mapping in UTF-8, then for
//   each further character of the mapping kFurther and that character in UTF-8.
// UTF-8 keeps code point order under byte comparison and no character's bytes begin another's.
// The marker is '0', and no character but a digit has a mapping that begins with a digit, so a
// run facing a character is decided by the marker just as the digit itself would decide it.
// Runs of equal length give tokens of equal size, so equal runs end together. kFurther is above
// every byte that can begin a token, so a mapping that is the beginning of a longer one is less
// whatever follows it, as natural_cmp has it (i before U+0130), and the end of a key is less
// than anything.
constexpr char kRunMarker = '0';
constexpr auto kFurther = static_cast<char>(0xFF);

// A count below 0x80 is one byte; a larger one is 0x80 plus the number of its bytes, then the
// bytes from the most significant. Larger counts take more bytes and so compare greater, and no
// code begins another.
char* write_count(std::size_t count, char* out) {
  if (count < 0x80) {
    *out++ = static_cast<char>(count);
    return out;
  }
  int bytes = 0;
  for (std::size_t rest = count; rest != 0; rest >>= 8) {
    ++bytes;
  }
  *out++ = static_cast<char>(0x80 + bytes);
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    *out++ = static_cast<char>((count >> shift) & 0xFF);
  }
  return out;
}

// A bound on the key bytes that one byte of a name gives: a character takes at least one byte
// (a stray byte reads as U+FFFD), and its mapping at most three characters of four bytes each,
// with two kFurther.
constexpr std::size_t kMostKeyBytesPerByte = 14;

// Writes the token that begins at `position` (a digit run or one character), takes it from
// the name and returns the end of what was written.
inline char* write_token(std::string_view name, std::size_t& position, char* out) {
  const auto byte = static_cast<unsigned char>(name[position]);
  if (is_ascii_digit(static_cast<char>(byte))) {
    while (position < name.size() && name[position] == '0') {
      ++position;
    }
    const std::size_t first = position;
    while (position < name.size() && is_ascii_digit(name[position])) {
      ++position;
    }
    *out++ = kRunMarker;
    out = write_count(position - first, out);
    // Runs are short, so a plain loop beats a call to memcpy.
    for (std::size_t i = first; i < position; ++i) {
      *out++ = name[i];
    }
    return out;
  }
  if (byte < 0x80) {
    ++position;
    *out++ = static_cast<char>(ascii_lower(byte));
    return out;
  }
  const LowercaseMapping mapping = lowercase_mapping(take_char(name, position));
  out = write_utf8(mapping.chars[0], out);
  for (std::size_t i = 1; i < mapping.size; ++i) {
    *out++ = kFurther;
    out = write_utf8(mapping.chars[i], out);
  }
  return out;
}

// The bytes of the word that are ASCII digits or not ASCII, each marked by its top bit.
inline std::uint64_t digit_or_wide_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::uint64_t kEach = 0x0101010101010101;
  const std::uint64_t low_seven = bytes | kHigh;
  const std::uint64_t from_zero = low_seven - kEach * '0';
  const std::uint64_t past_nine = low_seven - kEach * ('9' + 1);
  return ((from_zero & ~past_nine & ~bytes) | bytes) & kHigh;
}

// Writes the key of `name` at `out`, which has room for kMostKeyBytesPerByte bytes per byte of
// the name, and returns its end. Stretches of ASCII other than digits, most of most names, are
// only made small, so they go eight bytes at a time.
char* write_key(std::string_view name, char* out) {
  std::size_t position = 0;
  while (position < name.size()) {
    if (std::endian::native == std::endian::little &&
        name.size() - position >= sizeof(std::uint64_t)) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, name.data() + position, sizeof bytes);
      // Eight bytes of room are there: at least eight bytes of the name are left.
      const std::uint64_t lowered = ascii_lower_word(bytes);
      std::memcpy(out, &lowered, sizeof lowered);
      const std::uint64_t special = digit_or_wide_bytes(bytes);
      if (special == 0) {
        position += sizeof bytes;
        out += sizeof bytes;
        continue;
      }
      const auto plain = static_cast<std::size_t>(std::countr_zero(special)) / 8;
      position += plain;
      out += plain;
    }
    out = write_token(name, position, out);
  }
  return out;
}

std::vector<std::size_t> walk_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

// The comparison is a template argument so that the sort calls it directly; this runs for
// every open playlist on every frame.
template <typename Less>
std::vector<std::size_t> sorted_walk_order(std::size_t count, Less less) {
  std::vector<std::size_t> order = walk_order(count);
  std::stable_sort(order.begin(), order.end(), less);
  return order;
}

struct TimedSong {
  FileTime modified;
  std::size_t position;
};

// Sorts by time alone first, the times copied next to the positions so that the sort reads
// them in place. Songs of equal times then stand together in walk order, and only they need
// their names compared, so only they get keys: many devices keep times to the second or
// coarser, while on others hardly two songs share a time.
template <typename Earlier>
std::vector<std::size_t> date_order(const std::vector<Song>& songs, Earlier earlier) {
  std::vector<TimedSong> timed(songs.size());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    timed[i] = {songs[i].modified, i};
  }
  std::stable_sort(timed.begin(), timed.end(), earlier);
  std::vector<std::size_t> order(songs.size());
  for (std::size_t i = 0; i < timed.size(); ++i) {
    order[i] = timed[i].position;
  }
  const auto same_time_until = [&timed](std::size_t begin) {
    std::size_t end = begin + 1;
    while (end < timed.size() && timed[end].modified == timed[begin].modified) {
      ++end;
    }
    return end;
  };
  std::vector<bool> tied(songs.size(), false);
  bool any_tied = false;
  for (std::size_t begin = 0; begin < timed.size();) {
    const std::size_t end = same_time_until(begin);
    if (end - begin > 1) {
      any_tied = true;
      for (std::size_t i = begin; i < end; ++i) {
        tied[timed[i].position] = true;
      }
    }
    begin = end;
  }
  if (!any_tied) {
    return order;
  }
  const NaturalKeys keys(songs, tied);
  const auto at = [&order](std::size_t index) {
    return order.begin() + static_cast<std::ptrdiff_t>(index);
  };
  for (std::size_t begin = 0; begin < timed.size();) {
    const std::size_t end = same_time_until(begin);
    if (end - begin > 1) {
      if (keys.built()) {
        std::stable_sort(at(begin), at(end),
                         [&keys](std::size_t x, std::size_t y) { return keys.less(x, y); });
      } else {
        std::stable_sort(at(begin), at(end), [&songs](std::size_t x, std::size_t y) {
          return natural_cmp(songs[x].name, songs[y].name) < 0;
        });
      }
    }
    begin = end;
  }
  return order;
}

}  // namespace

char32_t Utf8Cursor::take() {
  return take_char(text_, position_);
}

Ordering natural_cmp(std::string_view a, std::string_view b) {
  const std::size_t start = resume_point(a, b, shared_prefix(a, b));
  Utf8Cursor x({a.data() + start, a.size() - start});
  Utf8Cursor y({b.data() + start, b.size() - start});
  for (;;) {
    if (x.at_end()) {
      return y.at_end() ? 0 : -1;
    }
    if (y.at_end()) {
      return 1;
    }
    const unsigned char next_a = x.next_byte();
    const unsigned char next_b = y.next_byte();
    if ((next_a | next_b) < 0x80) {
      if (x.at_ascii_digit() && y.at_ascii_digit()) {
        const Ordering runs = compare_digit_runs(digit_run(x), digit_run(y));
        if (runs != 0) {
          return runs;
        }
        continue;
      }
      x.skip_ascii();
      y.skip_ascii();
      if (next_a != next_b) {
        const Ordering letters = three_way(ascii_lower(next_a), ascii_lower(next_b));
        if (letters != 0) {
          return letters;
        }
      }
      continue;
    }
    const char32_t char_a = x.take();
    const char32_t char_b = y.take();
    if (char_a == char_b) {
      continue;
    }
    // A full mapping always begins with the simple one, so different simple mappings decide
    // alone; only equal ones need the rest of the full mappings.
    const char32_t lower_a = simple_lowercase(char_a);
    const char32_t lower_b = simple_lowercase(char_b);
    if (lower_a != lower_b) {
      return three_way(lower_a, lower_b);
    }
    const Ordering mapped = compare_mappings(lowercase_mapping(char_a), lowercase_mapping(char_b));
    if (mapped != 0) {
      return mapped;
    }
  }
}

NaturalKeys::NaturalKeys(const std::vector<Song>& songs) {
  build(songs, nullptr);
}

NaturalKeys::NaturalKeys(const std::vector<Song>& songs, const std::vector<bool>& wanted) {
  build(songs, &wanted);
}

void NaturalKeys::build(const std::vector<Song>& songs, const std::vector<bool>* wanted) {
  try {
    write_keys(songs, wanted);
  } catch (const std::bad_alloc&) {
    bytes_.reset();
    starts_ = std::vector<std::size_t>();
  }
}

void NaturalKeys::write_keys(const std::vector<Song>& songs, const std::vector<bool>* wanted) {
  const auto is_wanted = [wanted](std::size_t i) { return wanted == nullptr || (*wanted)[i]; };
  std::size_t name_bytes = 0;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (is_wanted(i)) {
      name_bytes += songs[i].name.size();
      longest = std::max(longest, songs[i].name.size());
    }
  }
  // A key is about as long as its name: a digit run gains a marker and a count, a character
  // rarely maps to more bytes than it has. Room for that and the worst case of the longest
  // name; names that need more make the buffer grow, as a vector would.
  std::size_t room = name_bytes + name_bytes / 4 + longest * kMostKeyBytesPerByte;
  bytes_ = std::make_unique_for_overwrite<char[]>(room);
  std::vector<std::size_t> starts(songs.size() + 1, 0);
  std::size_t used = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (is_wanted(i)) {
      const std::size_t most = songs[i].name.size() * kMostKeyBytesPerByte;
      if (room - used < most) {
        room = std::max(room * 2, used + most);
        auto grown = std::make_unique_for_overwrite<char[]>(room);
        std::memcpy(grown.get(), bytes_.get(), used);
        bytes_ = std::move(grown);
      }
      char* const first = bytes_.get();
      used = static_cast<std::size_t>(write_key(songs[i].name, first + used) - first);
    }
    starts[i + 1] = used;
  }
  starts_ = std::move(starts);
}

// Names go by natural_cmp, compared through their keys; songs of equal times stand in name order
// from A to Z.
std::vector<std::size_t> song_order(const PlaylistPlan& playlist) {
  const std::vector<Song>& songs = playlist.songs;
  switch (playlist.order) {
    // Without memory for the keys, the same order comes from comparing the names themselves:
    // slower, but it needs nothing beyond the order.
    case SortOrder::NameAToZ: {
      const NaturalKeys keys(songs);
      if (!keys.built()) {
        return sorted_walk_order(songs.size(), [&songs](std::size_t x, std::size_t y) {
          return natural_cmp(songs[x].name, songs[y].name) < 0;
        });
      }
      return sorted_walk_order(songs.size(),
                               [&keys](std::size_t x, std::size_t y) { return keys.less(x, y); });
    }
    case SortOrder::NameZToA: {
      const NaturalKeys keys(songs);
      if (!keys.built()) {
        return sorted_walk_order(songs.size(), [&songs](std::size_t x, std::size_t y) {
          return natural_cmp(songs[y].name, songs[x].name) < 0;
        });
      }
      return sorted_walk_order(songs.size(),
                               [&keys](std::size_t x, std::size_t y) { return keys.less(y, x); });
    }
    case SortOrder::NewestFirst:
      return date_order(
          songs, [](const TimedSong& x, const TimedSong& y) { return y.modified < x.modified; });
    case SortOrder::OldestFirst:
      return date_order(
          songs, [](const TimedSong& x, const TimedSong& y) { return x.modified < y.modified; });
    case SortOrder::Custom:
      break;
  }
  if (playlist.custom_order.has_value()) {
    return *playlist.custom_order;
  }
  return walk_order(playlist.songs.size());
}

void move_song(PlaylistPlan& playlist, std::size_t from, std::size_t to) {
  const std::size_t count = playlist.songs.size();
  if (from >= count || to > count || to == from || to == from + 1) {
    return;
  }
  std::vector<std::size_t> order = song_order(playlist);
  const auto begin = order.begin();
  const auto at = [&begin](std::size_t index) {
    return begin + static_cast<std::ptrdiff_t>(index);
  };
  if (from < to) {
    std::rotate(at(from), at(from + 1), at(to));
  } else {
    std::rotate(at(to), at(from), at(from + 1));
  }
  playlist.custom_order = std::move(order);
  playlist.order = SortOrder::Custom;
}

}  // namespace velmora
