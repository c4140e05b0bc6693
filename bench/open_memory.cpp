// Peak resident memory of opening headphones. Without an argument it measures the program
// itself, the baseline; with a headphones folder it builds the plan, keeps it and measures.
#include <sys/resource.h>

#include <cstdio>
#include <variant>

#include "playlists/opening.hpp"

int main(int argc, char** argv) {
  std::size_t songs = 0;
  if (argc > 1) {
    velmora::PlanOrError plan = velmora::build_plan(argv[1]);
    if (const auto* error = std::get_if<velmora::FileError>(&plan)) {
      std::fprintf(stderr, "%s\n", error->text.c_str());
      return 1;
    }
    for (const velmora::PlaylistPlan& list : std::get<velmora::Plan>(plan).playlists) {
      songs += list.songs.size();
    }
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("{\"songs\": %zu, \"max_rss_kib\": %ld}\n", songs, usage.ru_maxrss);
  return 0;
}
