// Reading allsong.lst of 50,000 songs: read_all_songs against RapidJSON filling the same
// records. The yardstick validates UTF-8, as read_all_songs must; the run without validation
// is shown for reference.
#include <benchmark/benchmark.h>

// The yardstick at its best: RapidJSON's SIMD scans where the target has them.
#if defined(__SSE4_2__)
#define RAPIDJSON_SSE42
#elif defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/document.h>

#include <string>

#include "playlists/device_json.hpp"
#include "support/bench_devices.hpp"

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

std::string text_of(const rapidjson::Value& value) {
  return std::string(value.GetString(), value.GetStringLength());
}

// The yardstick: parse into a Document, check the shape, copy the texts into AllSongs. The
// zero-terminated form is RapidJSON's fast path (its length-taking form reads through a
// slower stream); a JSON text holds no raw zero byte, so both read the same.
template <unsigned kFlags>
bool rapidjson_all_songs(const std::string& bytes, AllSongs& out) {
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

template <unsigned kFlags>
void rapidjson_bench(benchmark::State& state) {
  const std::string* bytes = index_bytes();
  AllSongs songs;
  if (bytes == nullptr || !rapidjson_all_songs<kFlags>(*bytes, songs) ||
      songs.music_list.size() != kSongs) {
    state.SkipWithError("no allsong.lst of 50,000 songs");
    return;
  }
  for (auto _ : state) {
    AllSongs result;
    benchmark::DoNotOptimize(rapidjson_all_songs<kFlags>(*bytes, result));
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void BM_RapidJsonFloor(benchmark::State& state) {
  rapidjson_bench<rapidjson::kParseValidateEncodingFlag>(state);
}

void BM_RapidJsonNoValidation(benchmark::State& state) {
  rapidjson_bench<rapidjson::kParseDefaultFlags>(state);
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

BENCHMARK(BM_RapidJsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonNoValidation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSongs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
