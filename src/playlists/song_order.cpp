#include "playlists/song_order.hpp"

#include <algorithm>
#include <numeric>

#include "playlists/unicode_lowercase.hpp"

namespace velmora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

Ordering sign(int value) {
  return (value > 0) - (value < 0);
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
  const std::size_t left = text_.size() - position_;
  if (left == 0) {
    return kReplacement;
  }
  const auto byte = [this](std::size_t offset) {
    return static_cast<unsigned char>(text_[position_ + offset]);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    ++position_;
    return lead;
  }

  // Well-formed sequences only: no overlong forms, no surrogates, nothing above U+10FFFF.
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
    ++position_;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) {
      ++position_;
      return kReplacement;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  position_ += length;
  return value;
}

std::string_view take_digit_run(Utf8Cursor& cursor) {
  const std::size_t start = cursor.position();
  std::size_t first_nonzero = start;
  bool leading = true;
  while (cursor.at_ascii_digit()) {
    if (leading && cursor.next_byte() == '0') {
      ++first_nonzero;
    } else {
      leading = false;
    }
    cursor.skip_ascii();
  }
  return cursor.text().substr(first_nonzero, cursor.position() - first_nonzero);
}

Ordering natural_cmp(std::string_view a, std::string_view b) {
  Utf8Cursor x(a);
  Utf8Cursor y(b);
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
        // Longer runs (without leading zeros) are larger; equal lengths compare digit by digit.
        const std::string_view run_a = take_digit_run(x);
        const std::string_view run_b = take_digit_run(y);
        if (run_a.size() != run_b.size()) {
          return three_way(run_a.size(), run_b.size());
        }
        const Ordering digits = sign(run_a.compare(run_b));
        if (digits != 0) {
          return digits;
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
    if (char_a != char_b) {
      const Ordering mapped =
          compare_mappings(lowercase_mapping(char_a), lowercase_mapping(char_b));
      if (mapped != 0) {
        return mapped;
      }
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
