// Opening headphones (build_plan) against the bare system calls of the same walk and reads.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <variant>

#include "playlists/opening.hpp"
#include "support/bare_open.hpp"
#include "support/bench_devices.hpp"

namespace velmora::bench {
namespace {

void build_plan_bench(benchmark::State& state, bool long_names) {
  const auto songs = static_cast<std::size_t>(state.range(0));
  const auto device = bench_device(songs, 0, long_names);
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
  state.counters["songs"] = static_cast<double>(songs);
}

void bare_open_bench(benchmark::State& state, bool long_names) {
  const auto songs = static_cast<std::size_t>(state.range(0));
  const auto device = bench_device(songs, 0, long_names);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  if (bare_open(*device) < songs) {
    state.SkipWithError("device walked short");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bare_open(*device));
  }
  state.counters["songs"] = static_cast<double>(songs);
}

void BM_BuildPlan(benchmark::State& state) {
  build_plan_bench(state, false);
}
void BM_BareOpenFloor(benchmark::State& state) {
  bare_open_bench(state, false);
}
// Song and album folder names of about 240 bytes: paths several times longer to build, keep
// and take apart.
void BM_BuildPlanLongNames(benchmark::State& state) {
  build_plan_bench(state, true);
}
void BM_BareOpenFloorLongNames(benchmark::State& state) {
  bare_open_bench(state, true);
}

// Where an open's time goes: the walk alone (collect_music_files), against the floor's walk.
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

// Floor and subject alternate per size so that both see the same state of a shared machine.
BENCHMARK(BM_BareOpenFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlan)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenFloorLongNames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlanLongNames)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalkFloor)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectMusicFiles)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
