// Reading allsong.lst of 50,000 songs: read_all_songs against simdjson's On-Demand API filling
// the same records under the same rules, built for the building machine's CPU
// (bench/support/simdjson_all_songs.hpp): the floor. Beside it, the fastest way RapidJSON has
// to fill them (its SAX reader with the SIMD scans on) plus one pass of UTF-8 validation over
// the bytes, which read_all_songs must do too, and RapidJSON's DOM, with and without its own
// UTF-8 validation.
#include <benchmark/benchmark.h>

// RapidJSON's SIMD scans where the target has them; bench/CMakeLists.txt builds this file for
// SSE4.2 when the build machine has it.
#if defined(__SSE4_2__)
#define RAPIDJSON_SSE42
#elif defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>

#include "playlists/device_json.hpp"
#include "support/bench_devices.hpp"
#include "support/simdjson_all_songs.hpp"

namespace velmora::bench {
namespace {

constexpr std::size_t kSongs = 50000;

const std::string* index_bytes() {
  static const std::optional<std::string> bytes = [] {
    const auto device = bench_device(kSongs);
    return device ? read_file(*device / "SYSTEM" / "allsong.lst") : std::nullopt;
  }();
  return bytes ? &*bytes : nullptr;
}

bool simd_scan_available() {
#if defined(__SSE4_2__)
  return __builtin_cpu_supports("sse4.2");
#elif defined(__SSE2__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): sixteen ASCII
// bytes at a time with SSE2, anything else one sequence at a time by the ranges of the
// Unicode standard's table of well-formed byte sequences.
bool is_valid_utf8(const char* text, std::size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < size) {
#if defined(__SSE2__)
    while (i + 16 <= size) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const int high = _mm_movemask_epi8(chunk);
      if (high == 0) {
        i += 16;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
      break;
    }
#endif
    if (i >= size) {
      break;
    }
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (size - i < length || s[i + 1] < low || s[i + 1] > high) {
      return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Fills AllSongs from RapidJSON's SAX events under the records' rules: keys in any order, other
// keys skipped with their values, a key met twice or a key missing is a failure, every value
// of the records a string.
class AllSongsHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, AllSongsHandler> {
 public:
  AllSongsHandler(AllSongs& out, std::size_t input_size) : out_(out), input_size_(input_size) {}

  bool StartObject() {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (at_ == At::Start) {
      at_ = At::Root;
      return true;
    }
    if (at_ == At::List) {
      out_.music_list.emplace_back();
      item_seen_ = 0;
      at_ = At::Item;
      return true;
    }
    return start_skipped_value();
  }
  bool EndObject(rapidjson::SizeType) {
    if (skip_depth_ > 0) {
      return end_skipped_value();
    }
    if (at_ == At::Root) {
      at_ = At::End;
      return root_seen_ == 3;
    }
    if (at_ == At::Item) {
      at_ = At::List;
      return item_seen_ == 3;
    }
    return false;
  }
  bool StartArray() {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (at_ == At::RootList) {
      // Room for the songs when musicNum came first, as read_all_songs makes it, bounded the
      // same way (no item is shorter than 7 bytes).
      const std::size_t count = hex_count(out_.music_num);
      if (count > 0 && count <= input_size_ / 7) {
        out_.music_list.reserve(count);
      }
      at_ = At::List;
      return true;
    }
    return start_skipped_value();
  }
  bool EndArray(rapidjson::SizeType) {
    if (skip_depth_ > 0) {
      return end_skipped_value();
    }
    if (at_ == At::List) {
      at_ = At::Root;
      return true;
    }
    return false;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (skip_depth_ > 0) {
      return true;
    }
    const std::string_view key(text, length);
    if (at_ == At::Root) {
      return take_key(key, "musicNum", "musicList", root_seen_, At::RootNum, At::RootList);
    }
    if (at_ == At::Item) {
      return take_key(key, "index", "key", item_seen_, At::ItemIndex, At::ItemKey);
    }
    return false;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (skip_depth_ > 0) {
      return end_skipped_scalar();
    }
    switch (at_) {
      case At::RootNum:
        out_.music_num.assign(text, length);
        at_ = At::Root;
        return true;
      case At::ItemIndex:
        out_.music_list.back().index.assign(text, length);
        at_ = At::Item;
        return true;
      case At::ItemKey:
        out_.music_list.back().key.assign(text, length);
        at_ = At::Item;
        return true;
      default:
        return start_skipped_scalar();
    }
  }
  // Numbers, true, false and null.
  bool Default() { return skip_depth_ > 0 ? end_skipped_scalar() : start_skipped_scalar(); }

 private:
  enum class At { Start, Root, RootNum, RootList, List, Item, ItemIndex, ItemKey, Skip, End };

  static std::size_t hex_count(std::string_view text) {
    std::size_t count = 0;
    if (text.empty() || text.size() > 15) {
      return 0;
    }
    for (const char c : text) {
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

  bool take_key(std::string_view key, std::string_view first, std::string_view second,
                unsigned& seen, At first_value, At second_value) {
    unsigned bit = 0;
    if (key == first) {
      bit = 1;
      at_ = first_value;
    } else if (key == second) {
      bit = 2;
      at_ = second_value;
    } else {
      back_to_ = at_;
      at_ = At::Skip;
      return true;
    }
    if ((seen & bit) != 0) {
      return false;
    }
    seen |= bit;
    return true;
  }
  bool start_skipped_value() {
    if (at_ != At::Skip) {
      return false;
    }
    skip_depth_ = 1;
    return true;
  }
  bool end_skipped_value() {
    if (--skip_depth_ == 0) {
      at_ = back_to_;
    }
    return true;
  }
  bool start_skipped_scalar() {
    if (at_ != At::Skip) {
      return false;
    }
    at_ = back_to_;
    return true;
  }
  bool end_skipped_scalar() { return true; }

  AllSongs& out_;
  std::size_t input_size_;
  At at_ = At::Start;
  At back_to_ = At::Start;
  unsigned root_seen_ = 0;
  unsigned item_seen_ = 0;
  int skip_depth_ = 0;
};

// The floor: one validation pass, then the SAX reader on the zero-terminated bytes (its fast
// path; a JSON text holds no raw zero byte, so both read the same).
template <unsigned kFlags>
bool rapidjson_sax_all_songs(const std::string& bytes, AllSongs& out) {
  if (!is_valid_utf8(bytes.data(), bytes.size())) {
    return false;
  }
  AllSongsHandler handler(out, bytes.size());
  rapidjson::Reader reader;
  rapidjson::StringStream stream(bytes.c_str());
  return !reader.Parse<kFlags>(stream, handler).IsError();
}

std::string text_of(const rapidjson::Value& value) {
  return std::string(value.GetString(), value.GetStringLength());
}

// The reference: parse into a Document, check the shape, copy the texts into AllSongs.
template <unsigned kFlags>
bool rapidjson_dom_all_songs(const std::string& bytes, AllSongs& out) {
  rapidjson::Document doc;
  doc.Parse<kFlags>(bytes.c_str());
  if (doc.HasParseError() || !doc.IsObject()) {
    return false;
  }
  const auto num = doc.FindMember("musicNum");
  const auto list = doc.FindMember("musicList");
  if (num == doc.MemberEnd() || !num->value.IsString() || list == doc.MemberEnd() ||
      !list->value.IsArray()) {
    return false;
  }
  out.music_num = text_of(num->value);
  out.music_list.clear();
  out.music_list.reserve(list->value.Size());
  for (const rapidjson::Value& item : list->value.GetArray()) {
    if (!item.IsObject()) {
      return false;
    }
    const auto index = item.FindMember("index");
    const auto key = item.FindMember("key");
    if (index == item.MemberEnd() || !index->value.IsString() || key == item.MemberEnd() ||
        !key->value.IsString()) {
      return false;
    }
    out.music_list.push_back(SongRef{text_of(index->value), text_of(key->value)});
  }
  return true;
}

using Reader = bool (*)(const std::string&, AllSongs&);

void rapidjson_bench(benchmark::State& state, Reader read) {
  const std::string* bytes = index_bytes();
  AllSongs songs;
  if (bytes == nullptr || !read(*bytes, songs) || songs.music_list.size() != kSongs) {
    state.SkipWithError("no allsong.lst of 50,000 songs");
    return;
  }
  // Same records as the program's reader, or the floor does other work.
  auto reference = read_all_songs(*bytes);
  if (!reference || reference->music_num != songs.music_num ||
      reference->music_list != songs.music_list) {
    state.SkipWithError("RapidJSON read other records than read_all_songs");
    return;
  }
  for (auto _ : state) {
    AllSongs result;
    benchmark::DoNotOptimize(read(*bytes, result));
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void BM_SimdjsonOnDemandFloor(benchmark::State& state) {
  const std::string* bytes = index_bytes();
  if (bytes == nullptr) {
    state.SkipWithError("no allsong.lst of 50,000 songs");
    return;
  }
  // The padded copy simdjson reads from is made here, as reading the file into it would be.
  SimdjsonAllSongs reader(*bytes);
  AllSongs songs;
  if (!reader.read(songs) || songs.music_list.size() != kSongs) {
    state.SkipWithError("simdjson could not read the allsong.lst of 50,000 songs");
    return;
  }
  auto reference = read_all_songs(*bytes);
  if (!reference || *reference != songs) {
    state.SkipWithError("simdjson read other records than read_all_songs");
    return;
  }
  for (auto _ : state) {
    AllSongs result;
    benchmark::DoNotOptimize(reader.read(result));
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
  state.SetLabel(std::string(SimdjsonAllSongs::kernel()));
}

void BM_RapidJsonSaxFloor(benchmark::State& state) {
  if (!simd_scan_available()) {
    state.SkipWithError("this CPU lacks the SIMD scan the floor was built for");
    return;
  }
  rapidjson_bench(state, rapidjson_sax_all_songs<rapidjson::kParseDefaultFlags>);
}

void BM_RapidJsonDomValidating(benchmark::State& state) {
  rapidjson_bench(state, rapidjson_dom_all_songs<rapidjson::kParseValidateEncodingFlag>);
}

void BM_RapidJsonDomNoValidation(benchmark::State& state) {
  rapidjson_bench(state, rapidjson_dom_all_songs<rapidjson::kParseDefaultFlags>);
}

// The validation pass alone, to show its share of the floor.
void BM_Utf8Validation(benchmark::State& state) {
  const std::string* bytes = index_bytes();
  if (bytes == nullptr || !is_valid_utf8(bytes->data(), bytes->size())) {
    state.SkipWithError("no valid allsong.lst of 50,000 songs");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(is_valid_utf8(bytes->data(), bytes->size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void BM_ReadAllSongs(benchmark::State& state) {
  const std::string* bytes = index_bytes();
  if (bytes == nullptr) {
    state.SkipWithError("no allsong.lst of 50,000 songs");
    return;
  }
  auto first = read_all_songs(*bytes);
  if (!first || first->music_list.size() != kSongs) {
    state.SkipWithError(first ? "wrong song count" : first.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    auto result = read_all_songs(*bytes);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

BENCHMARK(BM_SimdjsonOnDemandFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonSaxFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSongs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomValidating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomNoValidation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Validation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
