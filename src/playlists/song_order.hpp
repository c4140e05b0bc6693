#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "playlists/plan.hpp"

namespace velmora {

// -1, 0 or 1.
using Ordering = int;

// Song positions in displayed (and written) order under the playlist's order.
std::vector<std::size_t> song_order(const PlaylistPlan& playlist);

// Moves the song at row `from` to gap `to` (0..n) of the displayed order and keeps the result
// as the custom order. Dropping a row onto its own place changes nothing, and so does a row or
// gap outside the list.
void move_song(PlaylistPlan& playlist, std::size_t from, std::size_t to);

// Natural name order: digit runs by value, letters by their Unicode lowercase mapping.
Ordering natural_cmp(std::string_view a, std::string_view b);

// Reads UTF-8 text one Unicode character at a time, with the next character in view. A byte
// that does not begin a well-formed character reads as U+FFFD on its own.
class Utf8Cursor {
 public:
  explicit Utf8Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }
  bool at_ascii_digit() const {
    return !at_end() && text_[position_] >= '0' && text_[position_] <= '9';
  }
  // The first byte of the next character; the whole character when it is below 0x80.
  unsigned char next_byte() const { return static_cast<unsigned char>(text_[position_]); }
  // Takes the next character, which must be ASCII.
  void skip_ascii() { ++position_; }
  // Takes the next character; U+FFFD at the end of the text.
  char32_t take();

  std::string_view text() const { return text_; }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// One sort key per song name, so that a sort compares plain memory instead of walking two
// names character by character. Two keys compare exactly as natural_cmp compares their names,
// equal included, so a stable sort by keys gives the same order as one by natural_cmp. Built
// anew for each sort: nothing outlives it. The keys take about as many bytes as the names;
// when even that cannot be had, none are built and the sort compares the names themselves.
class NaturalKeys {
 public:
  explicit NaturalKeys(const std::vector<Song>& songs);
  // Keys of only the songs marked in `wanted` (one flag per song); the others may not be
  // compared.
  NaturalKeys(const std::vector<Song>& songs, const std::vector<bool>& wanted);

  // False when the memory for the keys could not be had; then nothing may be compared.
  bool built() const { return !starts_.empty(); }

  // Whether natural_cmp puts the name of song x before that of song y.
  bool less(std::size_t x, std::size_t y) const { return key(x) < key(y); }

 private:
  std::string_view key(std::size_t i) const {
    return {bytes_.get() + starts_[i], starts_[i + 1] - starts_[i]};
  }
  void write_keys(const std::vector<Song>& songs, const std::vector<bool>* wanted);
  void build(const std::vector<Song>& songs, const std::vector<bool>* wanted);

  std::unique_ptr<char[]> bytes_;    // every key, one after another
  std::vector<std::size_t> starts_;  // key i is bytes_[starts_[i], starts_[i + 1])
};

}  // namespace velmora
