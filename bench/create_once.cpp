// Opens a headphones folder and runs "Create playlists" on it once, for the system-call
// count under strace. Writes to the folder: give it a copy.
#include <cstdio>
#include <variant>

#include "playlists/create_playlists.hpp"
#include "playlists/opening.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s HEADPHONES_FOLDER\n", argv[0]);
    return 2;
  }
  velmora::PlanOrError plan = velmora::build_plan(argv[1]);
  if (const auto* error = std::get_if<velmora::FileError>(&plan)) {
    std::fprintf(stderr, "%s\n", error->text.c_str());
    return 1;
  }
  const velmora::Plan& whole = std::get<velmora::Plan>(plan);
  auto backup = velmora::create_playlists(argv[1], whole);
  if (!backup) {
    std::fprintf(stderr, "%s\n", backup.error().text.c_str());
    return 1;
  }
  std::printf("{\"playlists\": %zu, \"backup\": \"%s\"}\n", whole.playlists.size(),
              backup->c_str());
  return 0;
}
