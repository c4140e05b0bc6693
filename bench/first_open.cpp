// One open in a fresh process, as the user's first open is: the program's memory is not yet
// faulted in, while the device's files are in the page cache from earlier runs.
//   first_open DEVICE plan|bare
// prints {"cpu_ms": ..., "wall_ms": ..., "songs": ...} for build_plan (plan) or for the floor of
// the open figures (bare: bench/support/raw_open.hpp), timed around that one call.
// bench/first_open.py runs it many times.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "playlists/opening.hpp"
#include "support/raw_open.hpp"

namespace {

double ms_of(clockid_t clock) {
  struct timespec now {};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "plan") != 0 && std::strcmp(argv[2], "bare") != 0)) {
    std::fprintf(stderr, "usage: first_open DEVICE plan|bare\n");
    return 2;
  }
  const std::filesystem::path device = argv[1];
  const bool plan = std::strcmp(argv[2], "plan") == 0;
  // The two modes are also timed as whole processes (hyperfine, perf stat), so outside their
  // one call they do the same: count the songs from what that call gave, print, exit. Neither
  // walks MUSIC again to count them, which would charge a second walk to one side only.
  const double cpu_start = ms_of(CLOCK_PROCESS_CPUTIME_ID);
  const double wall_start = ms_of(CLOCK_MONOTONIC);
  std::size_t songs = 0;
  if (plan) {
    const velmora::PlanOrError result = velmora::build_plan(device);
    if (const auto* error = std::get_if<velmora::FileError>(&result)) {
      std::fprintf(stderr, "%s\n", error->text.c_str());
      return 1;
    }
    for (const velmora::PlaylistPlan& playlist : std::get<velmora::Plan>(result).playlists) {
      songs += playlist.songs.size();
    }
  } else {
    const velmora::bench::RawOpenResult floor = velmora::bench::raw_open(device);
    if (!floor.ok) {
      std::fprintf(stderr, "nothing walked or read\n");
      return 1;
    }
    songs = floor.files;
  }
  const double cpu = ms_of(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
  const double wall = ms_of(CLOCK_MONOTONIC) - wall_start;
  std::printf("{\"cpu_ms\": %.3f, \"wall_ms\": %.3f, \"songs\": %zu}\n", cpu, wall, songs);
  return 0;
}
