#include "playlists/device_json.hpp"

#include <array>
#include <cstdint>
#include <new>

#include <fmt/format.h>

#include "playlists/entry_limits.hpp"
#include "playlists/json_reader.hpp"

namespace velmora {

std::string JsonError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

using json::Reader;

// What the messages say about a record, and its keys in declaration order.
struct RecordShape {
  std::string_view name;         // "struct SongRef"
  std::string_view length_text;  // "struct SongRef with 2 elements"
  const std::string_view* keys;
  std::size_t key_count;
};

constexpr std::array<std::string_view, 2> kAllSongsKeys = {"musicNum", "musicList"};
constexpr std::array<std::string_view, 2> kSongRefKeys = {"index", "key"};
constexpr std::array<std::string_view, 4> kPlTxtEntryKeys = {"sortId", "playListId", "musicNum",
                                                             "playListName"};

constexpr RecordShape kAllSongsShape = {"struct AllSongs", "struct AllSongs with 2 elements",
                                        kAllSongsKeys.data(), kAllSongsKeys.size()};
constexpr RecordShape kSongRefShape = {"struct SongRef", "struct SongRef with 2 elements",
                                       kSongRefKeys.data(), kSongRefKeys.size()};
constexpr RecordShape kPlTxtEntryShape = {"struct PlTxtEntry", "struct PlTxtEntry with 4 elements",
                                          kPlTxtEntryKeys.data(), kPlTxtEntryKeys.size()};

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

std::size_t field_of(const RecordShape& shape, std::string_view key) {
  for (std::size_t i = 0; i < shape.key_count; ++i) {
    if (shape.keys[i] == key) {
      return i;
    }
  }
  return kNoField;
}

// The two steps below run between every two items of an index of thousands of songs, so
// they are always inlined into the readers' loops.

// At a comma between items: takes it; another item must follow before `close`. `next` is
// then the first byte of that item.
[[gnu::always_inline]] inline bool take_comma(Reader& r, int close, int& next) {
  r.take();
  next = r.peek();
  if (next == close) {
    return r.fail_here(json::kTrailingComma);
  }
  if (next == Reader::kEnd) {
    return r.fail_end(json::kEofValue);
  }
  return true;
}

enum class ListStep { kItem, kClose, kFailed };

// Before each item of a list: the comma that must come before any item but the first, or
// the closing bracket (left for the caller to take).
[[gnu::always_inline]] inline ListStep list_step(Reader& r, bool first) {
  const int next = r.peek();
  if (next == ']') {
    return ListStep::kClose;
  }
  if (next == Reader::kEnd) {
    r.fail_end(json::kEofList);
    return ListStep::kFailed;
  }
  if (!first) {
    if (next != ',') {
      r.fail_here(json::kExpectedListCommaOrEnd);
      return ListStep::kFailed;
    }
    int item;
    if (!take_comma(r, ']', item)) {
      return ListStep::kFailed;
    }
  }
  return ListStep::kItem;
}

// The object form: keys in any order, unknown keys skipped, each known key once.
template <typename ReadField>
bool read_record_object(Reader& r, const RecordShape& shape, ReadField& read_field) {
  r.take();
  std::uint32_t seen = 0;
  int next = r.peek();
  if (next == Reader::kEnd) {
    return r.fail_end(json::kEofObject);
  }
  while (next != '}') {
    if (next != '"') {
      return r.fail_here(json::kKeyMustBeAString);
    }
    std::string_view key;
    if (!r.read_key(key)) {
      return false;
    }
    const std::size_t field = field_of(shape, key);
    if (field != kNoField && (seen & (1u << field)) != 0) {
      return r.fail_at(r.place() - 1, "duplicate field `" + std::string(shape.keys[field]) + "`");
    }
    if (!r.expect_colon()) {
      return false;
    }
    if (field == kNoField) {
      if (!r.skip_value()) {
        return false;
      }
    } else {
      if (!read_field(field)) {
        return false;
      }
      seen |= 1u << field;
    }
    next = r.peek();
    if (next == ',') {
      if (!take_comma(r, '}', next)) {
        return false;
      }
    } else if (next == Reader::kEnd) {
      return r.fail_end(json::kEofObject);
    } else if (next != '}') {
      return r.fail_here(json::kExpectedObjectCommaOrEnd);
    }
  }
  const std::size_t closing = r.place();
  r.take();
  for (std::size_t i = 0; i < shape.key_count; ++i) {
    if ((seen & (1u << i)) == 0) {
      return r.fail_at(closing, "missing field `" + std::string(shape.keys[i]) + "`");
    }
  }
  return true;
}

// The array form: exactly the record's values in declaration order.
template <typename ReadField>
bool read_record_array(Reader& r, const RecordShape& shape, ReadField& read_field) {
  r.take();
  for (std::size_t i = 0; i < shape.key_count; ++i) {
    switch (list_step(r, i == 0)) {
      case ListStep::kFailed:
        return false;
      case ListStep::kClose: {
        std::string message = "invalid length " + std::to_string(i) + ", expected ";
        message += shape.length_text;
        return r.fail_here(message);
      }
      case ListStep::kItem:
        break;
    }
    if (!read_field(i)) {
      return false;
    }
  }
  int next = r.peek();
  if (next == ']') {
    r.take();
    return true;
  }
  if (next == Reader::kEnd) {
    return r.fail_end(json::kEofList);
  }
  if (next == ',' && !take_comma(r, ']', next)) {
    return false;
  }
  return r.fail_here(json::kTrailingCharacters);
}

// A record in either form. `read_field(i)` reads the value of field i at the reader's place.
template <typename ReadField>
bool read_record(Reader& r, const RecordShape& shape, ReadField&& read_field) {
  const int next = r.peek();
  if (next == '{') {
    return read_record_object(r, shape, read_field);
  }
  if (next == '[') {
    return read_record_array(r, shape, read_field);
  }
  if (next == Reader::kEnd) {
    return r.fail_end(json::kEofValue);
  }
  return r.fail_invalid_type(shape.name);
}

// At most this many items of a list, with the message for one more.
struct ItemLimit {
  std::size_t most;
  std::string_view items;  // "songs"
};

constexpr ItemLimit kSongLimit = {kMostIndexedSongs, "songs"};
constexpr ItemLimit kPlTxtEntryLimit = {kMostPlTxtEntries, "playlist entries"};

// A JSON array whose items `read_item` reads one by one, at most `limit.most` of them.
template <typename T, typename ReadItem>
bool read_sequence(Reader& r, std::vector<T>& out, const ItemLimit& limit, ReadItem&& read_item) {
  const int next = r.peek();
  if (next != '[') {
    if (next == Reader::kEnd) {
      return r.fail_end(json::kEofValue);
    }
    return r.fail_invalid_type("a sequence");
  }
  r.take();
  for (bool first = true;; first = false) {
    switch (list_step(r, first)) {
      case ListStep::kFailed:
        return false;
      case ListStep::kClose:
        r.take();
        return true;
      case ListStep::kItem:
        break;
    }
    if (out.size() == limit.most) {
      return r.fail_here(fmt::format("too many {} (more than {})", limit.items, limit.most));
    }
    if (!read_item(out.emplace_back())) {
      return false;
    }
  }
}

bool read_song_ref(Reader& r, SongRef& song) {
  return read_record(r, kSongRefShape, [&](std::size_t field) {
    return r.read_text(field == 0 ? song.index : song.key);
  });
}

// The song count the index claims, when it is plain hexadecimal; 0 otherwise.
std::size_t song_count_hint(std::string_view music_num) {
  std::size_t count = 0;
  if (music_num.empty() || music_num.size() > 8) {
    return 0;
  }
  for (const char c : music_num) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    count = count * 16 + static_cast<std::size_t>(digit);
  }
  return count;
}

// The list of songs at the reader's place, as the value of "musicList".
bool deserialize_song_refs(Reader& r, std::vector<SongRef>& songs, std::size_t expected_count) {
  // Every item takes at least 7 bytes (["",""]), so a lying count cannot reserve much.
  if (expected_count > 0 && expected_count <= r.remaining() / 7 &&
      expected_count <= kSongLimit.most) {
    songs.reserve(expected_count);
  }
  return read_sequence(r, songs, kSongLimit, [&](SongRef& song) { return read_song_ref(r, song); });
}

bool read_pl_txt_entry(Reader& r, PlTxtEntry& entry) {
  return read_record(r, kPlTxtEntryShape, [&](std::size_t field) {
    switch (field) {
      case 0:
        return r.read_text(entry.sort_id);
      case 1:
        return r.read_text(entry.play_list_id);
      case 2:
        return r.read_text(entry.music_num);
      default:
        return r.read_text(entry.play_list_name);
    }
  });
}

// Writes `"key":` followed by the text as a JSON string.
void append_text_field(std::string& out, std::string_view key, std::string_view text) {
  append_json_string(out, key);
  out.push_back(':');
  append_json_string(out, text);
}

// The four fields a PL.TXT entry and a playlist file both begin with, in their order.
template <typename Record>
void append_playlist_fields(std::string& out, const Record& record) {
  append_text_field(out, "sortId", record.sort_id);
  out.push_back(',');
  append_text_field(out, "playListId", record.play_list_id);
  out.push_back(',');
  append_text_field(out, "musicNum", record.music_num);
  out.push_back(',');
  append_text_field(out, "playListName", record.play_list_name);
}

// Where the reader stood when an allocation failed; what was read so far is gone by then.
JsonError out_of_memory(Reader& r) {
  JsonError error;
  error.out_of_memory = true;
  try {
    r.fail_here("out of memory while parsing");
    error = std::move(r.error());
    error.out_of_memory = true;
  } catch (const std::bad_alloc&) {
    // Not even the message fits: the flag alone tells the caller.
  }
  return error;
}

}  // namespace

Expected<AllSongs, JsonError> read_all_songs(std::string_view bytes) {
  Reader r(bytes);
  try {
    AllSongs songs;
    const bool read = read_record(r, kAllSongsShape, [&](std::size_t field) {
      if (field == 0) {
        return r.read_text(songs.music_num);
      }
      return deserialize_song_refs(r, songs.music_list, song_count_hint(songs.music_num));
    });
    if (!read || !r.finish()) {
      return std::move(r.error());
    }
    return songs;
  } catch (const std::bad_alloc&) {
  }
  return out_of_memory(r);
}

Expected<std::vector<PlTxtEntry>, JsonError> read_pl_txt(std::string_view bytes) {
  Reader r(bytes);
  try {
    std::vector<PlTxtEntry> entries;
    const bool read = read_sequence(r, entries, kPlTxtEntryLimit,
                                    [&](PlTxtEntry& entry) { return read_pl_txt_entry(r, entry); });
    if (!read || !r.finish()) {
      return std::move(r.error());
    }
    return entries;
  } catch (const std::bad_alloc&) {
  }
  return out_of_memory(r);
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      continue;
    }
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    out.push_back('\\');
    switch (c) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '\b':
        out.push_back('b');
        break;
      case '\t':
        out.push_back('t');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\f':
        out.push_back('f');
        break;
      case '\r':
        out.push_back('r');
        break;
      default:
        out += "u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

void serialize_pl_txt_entry(const PlTxtEntry& entry, std::string& out) {
  out.push_back('{');
  append_playlist_fields(out, entry);
  out.push_back('}');
}

std::string pl_txt_bytes(const std::vector<PlTxtEntry>& entries) {
  std::string out;
  out.reserve(2 + entries.size() * 96);
  out.push_back('[');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      out.push_back(',');
    }
    serialize_pl_txt_entry(entries[i], out);
  }
  out.push_back(']');
  return out;
}

std::string playlist_file_bytes(const PlaylistFile& playlist) {
  std::string out;
  out.reserve(128 + playlist.music_list.size() * 64);
  out.push_back('{');
  append_playlist_fields(out, playlist);
  out += ",\"musicList\":[";
  for (std::size_t i = 0; i < playlist.music_list.size(); ++i) {
    if (i > 0) {
      out.push_back(',');
    }
    out.push_back('{');
    append_text_field(out, "index", playlist.music_list[i].index);
    out.push_back(',');
    append_text_field(out, "key", playlist.music_list[i].key);
    out.push_back('}');
  }
  out += "]}";
  return out;
}

}  // namespace velmora
