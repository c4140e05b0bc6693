#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "playlists/device_records.hpp"
#include "playlists/expected.hpp"

namespace velmora {

// A failed read: the message ("missing field `key`"), the place where the reader stopped
// (line from 1, column in bytes of that line) and whether the input ended too early.
struct JsonError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
  bool end_of_input = false;   // one of the "EOF while parsing ..." messages
  bool out_of_memory = false;  // the records would not fit in memory

  // "{message} at line {line} column {column}"
  std::string text() const;
};

// Readers take the raw bytes of a whole file. They refuse more than kMostIndexedSongs songs or
// kMostPlTxtEntries entries, and a failed allocation ends the read as an out-of-memory failure.
Expected<AllSongs, JsonError> read_all_songs(std::string_view bytes);
Expected<std::vector<PlTxtEntry>, JsonError> read_pl_txt(std::string_view bytes);

// Appends the text as a JSON string: only '"', '\\' and bytes below 0x20 are escaped; every
// other byte, "/" and non-ASCII included, is written as it is.
void append_json_string(std::string& out, std::string_view text);

// Writers give compact JSON: no whitespace outside strings, no final line feed.
void serialize_pl_txt_entry(const PlTxtEntry& entry, std::string& out);
std::string pl_txt_bytes(const std::vector<PlTxtEntry>& entries);
std::string playlist_file_bytes(const PlaylistFile& playlist);

}  // namespace velmora
