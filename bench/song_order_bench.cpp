// song_order of one playlist of 5,000 songs under each order, against std::stable_sort of the
// same positions by plain byte comparison of the names.
#include <benchmark/benchmark.h>

#include <numeric>
#include <optional>

#include "playlists/song_order.hpp"
#include "support/bare_open.hpp"
#include "support/bench_devices.hpp"
#include "support/byte_sort.hpp"

namespace velmora::bench {
namespace {

constexpr std::size_t kSongs = 5000;

// Real names and times: every tenth song of the generated 50,000-song device, in walk order.
const PlaylistPlan* playlist() {
  static const std::optional<PlaylistPlan> plan = []() -> std::optional<PlaylistPlan> {
    const auto device = bench_device(50000);
    if (!device) {
      return std::nullopt;
    }
    PlaylistPlan one;
    one.folder = "Bench";
    const WalkedFiles files = walk_music(*device / "MUSIC");
    for (std::size_t i = 0; i < files.size() && one.songs.size() < kSongs; i += 10) {
      const std::string& path = files[i].first;
      one.songs.push_back(Song{path.substr(path.rfind('/') + 1), "", "", files[i].second});
    }
    if (one.songs.size() != kSongs) {
      return std::nullopt;
    }
    return one;
  }();
  return plan ? &*plan : nullptr;
}

void BM_ByteSortFloor(benchmark::State& state) {
  const PlaylistPlan* list = playlist();
  if (list == nullptr) {
    state.SkipWithError("no playlist of 5,000 songs");
    return;
  }
  const std::vector<Song>& songs = list->songs;
  for (auto _ : state) {
    auto order = byte_sorted_positions(songs);
    benchmark::DoNotOptimize(order);
  }
}

void BM_SongOrder(benchmark::State& state) {
  const PlaylistPlan* source = playlist();
  if (source == nullptr) {
    state.SkipWithError("no playlist of 5,000 songs");
    return;
  }
  PlaylistPlan list = *source;
  list.order = static_cast<SortOrder>(state.range(0));
  if (list.order == SortOrder::Custom) {
    // A stored custom order: the reverse walk order.
    std::vector<std::size_t> custom(list.songs.size());
    std::iota(custom.rbegin(), custom.rend(), std::size_t{0});
    list.custom_order = std::move(custom);
  }
  for (auto _ : state) {
    auto order = song_order(list);
    benchmark::DoNotOptimize(order);
  }
}

BENCHMARK(BM_ByteSortFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongOrder)
    ->ArgName("order")
    ->DenseRange(static_cast<int>(SortOrder::NameAToZ), static_cast<int>(SortOrder::Custom))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
