#include "playlists/song_order.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "playlists/unicode_lowercase.hpp"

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

// Well-formed sequences only: no overlong forms, no surrogates, nothing above U+10FFFF. A byte
// that does not begin one reads as U+FFFD and is taken alone.
inline char32_t decode_utf8(std::string_view text, std::size_t& position) {
  const std::size_t left = text.size() - position;
  if (left == 0) {
    return kReplacement;
  }
  const auto byte = [&](std::size_t offset) {
    return static_cast<unsigned char>(text[position + offset]);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) {
      second_min = 0xA0;
    } else if (lead == 0xED) {
      second_max = 0x9F;
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) {
      second_min = 0x90;
    } else if (lead == 0xF4) {
      second_max = 0x8F;
    }
  }
  if (length == 0 || left < length || byte(1) < second_min || byte(1) > second_max) {
    ++position;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) {
      ++position;
      return kReplacement;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  position += length;
  return value;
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

std::vector<std::size_t> walk_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

// The comparator is a template argument so that the sort calls it directly; this runs for
// every open playlist on every frame.
template <Ordering (*compare)(const std::vector<Song>&, std::size_t, std::size_t)>
std::vector<std::size_t> sorted_walk_order(const std::vector<Song>& songs) {
  std::vector<std::size_t> order = walk_order(songs.size());
  std::stable_sort(order.begin(), order.end(),
                   [&songs](std::size_t x, std::size_t y) { return compare(songs, x, y) < 0; });
  return order;
}

}  // namespace

char32_t Utf8Cursor::take() {
  return decode_utf8(text_, position_);
}

std::string_view take_digit_run(Utf8Cursor& cursor) {
  return digit_run(cursor);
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

Ordering cmp_name_a_to_z(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  return natural_cmp(songs[x].name, songs[y].name);
}

Ordering cmp_name_z_to_a(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  return natural_cmp(songs[y].name, songs[x].name);
}

Ordering cmp_newest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  const Ordering by_time = three_way(songs[y].modified, songs[x].modified);
  return by_time != 0 ? by_time : natural_cmp(songs[x].name, songs[y].name);
}

Ordering cmp_oldest_first(const std::vector<Song>& songs, std::size_t x, std::size_t y) {
  const Ordering by_time = three_way(songs[x].modified, songs[y].modified);
  return by_time != 0 ? by_time : natural_cmp(songs[x].name, songs[y].name);
}

std::vector<std::size_t> song_order(const PlaylistPlan& playlist) {
  switch (playlist.order) {
    case SortOrder::NameAToZ:
      return sorted_walk_order<cmp_name_a_to_z>(playlist.songs);
    case SortOrder::NameZToA:
      return sorted_walk_order<cmp_name_z_to_a>(playlist.songs);
    case SortOrder::NewestFirst:
      return sorted_walk_order<cmp_newest_first>(playlist.songs);
    case SortOrder::OldestFirst:
      return sorted_walk_order<cmp_oldest_first>(playlist.songs);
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
