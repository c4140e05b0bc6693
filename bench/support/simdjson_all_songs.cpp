#include "support/simdjson_all_songs.hpp"

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "playlists/entry_limits.hpp"

namespace velmora::bench {
namespace {

namespace od = simdjson::ondemand;

constexpr std::array<std::string_view, 2> kAllSongsKeys = {"musicNum", "musicList"};
constexpr std::array<std::string_view, 2> kSongRefKeys = {"index", "key"};

// The key's place in `keys`, keys.size() for another key, or nothing when the key is broken.
// Nearly every key has no escape, so it is compared as it stands in the file first.
template <std::size_t N>
bool key_index(od::field& field, const std::array<std::string_view, N>& keys, std::size_t& index) {
  const od::raw_json_string raw = field.key();
  for (index = 0; index < N; ++index) {
    if (raw == keys[index]) {
      return true;
    }
  }
  // The raw key ends at the first quote that no backslash comes before.
  const char* at = raw.raw();
  while (*at != '"' && *at != '\\') {
    ++at;
  }
  if (*at == '"') {
    return true;
  }
  std::string_view key;
  if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
    return false;
  }
  for (index = 0; index < N && key != keys[index]; ++index) {
  }
  return true;
}

// A skipped value read to its end, every part of it checked as if it were read.
bool check_value(od::value value) {
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) {
    return false;
  }
  switch (type) {
    case od::json_type::array: {
      od::array array;
      if (value.get_array().get(array) != simdjson::SUCCESS) {
        return false;
      }
      for (auto item : array) {
        od::value inner;
        if (std::move(item).get(inner) != simdjson::SUCCESS || !check_value(inner)) {
          return false;
        }
      }
      return true;
    }
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object) != simdjson::SUCCESS) {
        return false;
      }
      for (auto item : object) {
        od::field field;
        std::string_view key;
        if (std::move(item).get(field) != simdjson::SUCCESS ||
            field.unescaped_key().get(key) != simdjson::SUCCESS || !check_value(field.value())) {
          return false;
        }
      }
      return true;
    }
    case od::json_type::number: {
      od::number number;
      return value.get_number().get(number) == simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view text;
      return value.get_string().get(text) == simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool truth = false;
      return value.get_bool().get(truth) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
  }
  return false;
}

bool read_text(od::value value, std::string& out) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) {
    return false;
  }
  out.assign(text);
  return true;
}

// A record as an object or as an array of its values; `read_field(i, value)` reads field i.
// `Source` is a document or a value: both answer the same calls.
template <std::size_t N, typename Source, typename ReadField>
bool read_record(Source& source, const std::array<std::string_view, N>& keys,
                 ReadField&& read_field) {
  od::json_type type;
  if (source.type().get(type) != simdjson::SUCCESS) {
    return false;
  }
  if (type == od::json_type::object) {
    od::object object;
    if (source.get_object().get(object) != simdjson::SUCCESS) {
      return false;
    }
    std::uint32_t seen = 0;
    for (auto item : object) {
      od::field field;
      std::size_t index = 0;
      if (std::move(item).get(field) != simdjson::SUCCESS || !key_index(field, keys, index)) {
        return false;
      }
      if (index == N) {
        if (!check_value(field.value())) {
          return false;
        }
        continue;
      }
      if ((seen & (1u << index)) != 0) {
        return false;
      }
      seen |= 1u << index;
      if (!read_field(index, field.value())) {
        return false;
      }
    }
    return seen == (1u << N) - 1;
  }
  if (type == od::json_type::array) {
    od::array array;
    if (source.get_array().get(array) != simdjson::SUCCESS) {
      return false;
    }
    std::size_t index = 0;
    for (auto item : array) {
      od::value value;
      if (std::move(item).get(value) != simdjson::SUCCESS || index == N ||
          !read_field(index, value)) {
        return false;
      }
      ++index;
    }
    return index == N;
  }
  return false;
}

// The song count the index claims, when it is plain hexadecimal of at most 8 digits; 0
// otherwise, as read_all_songs takes it.
std::size_t song_count_hint(std::string_view music_num) {
  if (music_num.empty() || music_num.size() > 8) {
    return 0;
  }
  std::size_t count = 0;
  for (const char c : music_num) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      return 0;
    }
    count = count * 16 + static_cast<std::size_t>(digit);
  }
  return count;
}

bool read_song_list(od::value value, std::vector<SongRef>& songs, std::size_t hint,
                    std::size_t input_size) {
  od::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) {
    return false;
  }
  // Every item takes at least 7 bytes (["",""]), so a lying count cannot reserve much.
  if (hint > 0 && hint <= input_size / 7 && hint <= kMostIndexedSongs) {
    songs.reserve(hint);
  }
  for (auto item : array) {
    od::value song_value;
    if (std::move(item).get(song_value) != simdjson::SUCCESS || songs.size() == kMostIndexedSongs) {
      return false;
    }
    SongRef& song = songs.emplace_back();
    if (!read_record(song_value, kSongRefKeys, [&](std::size_t field, od::value text) {
          return read_text(text, field == 0 ? song.index : song.key);
        })) {
      return false;
    }
  }
  return true;
}

}  // namespace

struct SimdjsonAllSongs::State {
  explicit State(std::string_view bytes) : input(bytes.data(), bytes.size()) {}
  simdjson::padded_string input;
  od::parser parser;
};

SimdjsonAllSongs::SimdjsonAllSongs(std::string_view bytes)
    : state_(std::make_unique<State>(bytes)) {}

SimdjsonAllSongs::~SimdjsonAllSongs() = default;

bool SimdjsonAllSongs::read(AllSongs& out) {
  od::document doc;
  if (state_->parser.iterate(state_->input).get(doc) != simdjson::SUCCESS) {
    return false;
  }
  const std::size_t size = state_->input.size();
  const bool read = read_record(doc, kAllSongsKeys, [&](std::size_t field, od::value value) {
    if (field == 0) {
      return read_text(value, out.music_num);
    }
    return read_song_list(value, out.music_list, song_count_hint(out.music_num), size);
  });
  // Past the last value there is no place left: anything else there follows the value.
  return read && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

std::string_view SimdjsonAllSongs::kernel() {
  return SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION);
}

}  // namespace velmora::bench
