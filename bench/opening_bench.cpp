// Opening headphones (build_plan) against the bare system calls of the same walk and reads:
// the raw floor (getdents64 into one buffer) that the figures are judged against, and the
// readdir floor beside it.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <variant>

#include "playlists/opening.hpp"
#include "support/bare_open.hpp"
#include "support/bench_devices.hpp"
#include "support/raw_open.hpp"

namespace velmora::bench {
namespace {

// Song and album folder names of about 240 bytes: paths several times longer to build, keep
// and take apart.
enum class Names { Usual, Long };

// 20,000 folders of 5 songs, each its own playlist: the open's work per folder, not per song.
constexpr std::size_t kSmallFolderSongs = 5;

DeviceShape shape_of(const benchmark::State& state, Names names, std::size_t folder_songs = 0) {
  DeviceShape shape;
  shape.songs = static_cast<std::size_t>(state.range(0));
  shape.long_names = names == Names::Long;
  shape.folder_songs = folder_songs;
  return shape;
}

void build_plan_bench(benchmark::State& state, const DeviceShape& shape) {
  const auto device = bench_device(shape);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  // One open before timing warms the cache and proves the device opens to a plan.
  PlanOrError first = build_plan(*device);
  if (const auto* error = std::get_if<FileError>(&first)) {
    state.SkipWithError(error->text.c_str());
    return;
  }
  for (auto _ : state) {
    PlanOrError plan = build_plan(*device);
    benchmark::DoNotOptimize(plan);
  }
  state.counters["songs"] = static_cast<double>(shape.songs);
}

void bare_open_bench(benchmark::State& state, const DeviceShape& shape) {
  const auto device = bench_device(shape);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  if (bare_open(*device) < shape.songs) {
    state.SkipWithError("device walked short");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bare_open(*device));
  }
  state.counters["songs"] = static_cast<double>(shape.songs);
}

// A floor that found other files, in another order or with other times, measures other work.
bool raw_walk_matches_open(const std::filesystem::path& music) {
  std::vector<MusicFile> opened;
  RawListing raw;
  if (!collect_music_files(music, opened) || !raw_walk_music(music, raw)) {
    return false;
  }
  const WalkedFiles walked = raw.expanded();
  if (walked.size() != opened.size()) {
    return false;
  }
  for (std::size_t i = 0; i < walked.size(); ++i) {
    if (walked[i].first != opened[i].path || walked[i].second != opened[i].modified) {
      return false;
    }
  }
  return true;
}

void raw_open_bench(benchmark::State& state, const DeviceShape& shape) {
  const auto device = bench_device(shape);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  const RawOpenResult first = raw_open(*device);
  if (!first.ok || first.files != shape.songs) {
    state.SkipWithError("device walked short");
    return;
  }
  if (!raw_walk_matches_open(*device / "MUSIC")) {
    state.SkipWithError("the raw walk found other files than collect_music_files");
    return;
  }
  for (auto _ : state) {
    RawOpenResult result = raw_open(*device);
    benchmark::DoNotOptimize(result);
  }
  state.counters["songs"] = static_cast<double>(shape.songs);
}

void BM_BuildPlan(benchmark::State& state) {
  build_plan_bench(state, shape_of(state, Names::Usual));
}
void BM_RawOpenFloor(benchmark::State& state) {
  raw_open_bench(state, shape_of(state, Names::Usual));
}
void BM_BareOpenFloor(benchmark::State& state) {
  bare_open_bench(state, shape_of(state, Names::Usual));
}
void BM_BuildPlanLongNames(benchmark::State& state) {
  build_plan_bench(state, shape_of(state, Names::Long));
}
void BM_RawOpenFloorLongNames(benchmark::State& state) {
  raw_open_bench(state, shape_of(state, Names::Long));
}
void BM_BareOpenFloorLongNames(benchmark::State& state) {
  bare_open_bench(state, shape_of(state, Names::Long));
}
void BM_BuildPlanFoldersOf5(benchmark::State& state) {
  build_plan_bench(state, shape_of(state, Names::Usual, kSmallFolderSongs));
}
void BM_RawOpenFloorFoldersOf5(benchmark::State& state) {
  raw_open_bench(state, shape_of(state, Names::Usual, kSmallFolderSongs));
}
void BM_BareOpenFloorFoldersOf5(benchmark::State& state) {
  bare_open_bench(state, shape_of(state, Names::Usual, kSmallFolderSongs));
}

// Where an open's time goes: the walk alone (collect_music_files), against the floors' walks.
void BM_CollectMusicFiles(benchmark::State& state) {
  const auto device = bench_device(static_cast<std::size_t>(state.range(0)));
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    std::vector<MusicFile> files;
    benchmark::DoNotOptimize(collect_music_files(*device / "MUSIC", files).has_value());
    benchmark::DoNotOptimize(files);
  }
}

void BM_RawWalkFloor(benchmark::State& state) {
  const auto device = bench_device(static_cast<std::size_t>(state.range(0)));
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  if (!raw_walk_matches_open(*device / "MUSIC")) {
    state.SkipWithError("the raw walk found other files than collect_music_files");
    return;
  }
  for (auto _ : state) {
    RawListing listing;
    benchmark::DoNotOptimize(raw_walk_music(*device / "MUSIC", listing));
    benchmark::DoNotOptimize(listing);
  }
}

void BM_BareWalkFloor(benchmark::State& state) {
  const auto device = bench_device(static_cast<std::size_t>(state.range(0)));
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    WalkedFiles files = walk_music(*device / "MUSIC");
    benchmark::DoNotOptimize(files);
  }
}

// Floors and subject stand together per size so that, interleaved, they see the same state of
// a shared machine.
BENCHMARK(BM_RawOpenFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFloorLongNames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloorLongNames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlanLongNames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFloorFoldersOf5)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloorFoldersOf5)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlanFoldersOf5)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWalkFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalkFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectMusicFiles)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
