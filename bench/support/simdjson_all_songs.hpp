#pragma once

#include <memory>
#include <string_view>

#include "playlists/device_records.hpp"

namespace velmora::bench {

// allsong.lst read with simdjson's On-Demand API into the same AllSongs records under the same
// rules as read_all_songs: the record as an object (keys in any order, their escapes decoded,
// other keys skipped with their values, a known key twice or a key missing a failure) or as an
// array of exactly its values in order, every text a string, at most as many songs as the
// program takes, room for the songs reserved from a musicNum met before the list, nothing but
// whitespace after the value. The skipped values are read to their ends, so their grammar is
// checked as read_all_songs checks it. simdjson checks that the whole input is UTF-8 before
// anything is read, which is more than read_all_songs must do (a skipped string need not be
// UTF-8): the floor does the same work or more, never less. Values nested deeper than
// simdjson's 1024 levels are refused, which only a made-up file has.
//
// simdjson is kept behind this class because On-Demand is compiled for the CPU that the
// including file targets; bench/CMakeLists.txt builds its one source for the building machine.
class SimdjsonAllSongs {
 public:
  // Keeps the bytes in the padded buffer that simdjson reads from; the parser is made once
  // and reused by every read, as a program that reads the index more than once would.
  explicit SimdjsonAllSongs(std::string_view bytes);
  ~SimdjsonAllSongs();
  SimdjsonAllSongs(const SimdjsonAllSongs&) = delete;
  SimdjsonAllSongs& operator=(const SimdjsonAllSongs&) = delete;

  // False when the bytes break a rule above (what was read so far stays in `out`).
  bool read(AllSongs& out);

  // simdjson's name for the kernels compiled in ("icelake", "haswell", "westmere", ...).
  static std::string_view kernel();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmora::bench
