// Reading allsong.lst of 50,000 songs: read_all_songs against RapidJSON filling the same
// records. RapidJSON validates UTF-8 here, as read_all_songs must.
#include <benchmark/benchmark.h>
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

// The yardstick: parse into a Document, check the shape, copy the texts into AllSongs.
bool rapidjson_all_songs(const std::string& bytes, AllSongs& out) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(bytes.data(), bytes.size());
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

void BM_RapidJsonFloor(benchmark::State& state) {
  const std::string* bytes = index_bytes();
  AllSongs songs;
  if (bytes == nullptr || !rapidjson_all_songs(*bytes, songs) ||
      songs.music_list.size() != kSongs) {
    state.SkipWithError("no allsong.lst of 50,000 songs");
    return;
  }
  for (auto _ : state) {
    AllSongs result;
    benchmark::DoNotOptimize(rapidjson_all_songs(*bytes, result));
    benchmark::DoNotOptimize(result);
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

BENCHMARK(BM_RapidJsonFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllSongs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
