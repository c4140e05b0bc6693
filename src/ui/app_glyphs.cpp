#include "ui/app_glyphs.hpp"

#include <string>
#include <variant>

#include "playlists/text_display.hpp"
#include "ui/text_styles.hpp"

namespace velmora {

void want_glyphs_of(const App& app) {
  for (const auto& candidate : app.candidates) {
    want_glyphs(display_path(candidate));
  }
  if (app.headphones) {
    want_glyphs(display_path(*app.headphones));
  }
  want_glyphs(app.status);
  for (const std::string& backup : app.backups) {
    want_glyphs(backup);
  }
  if (!app.plan) {
    return;
  }
  if (const auto* error = std::get_if<std::string>(&*app.plan)) {
    want_glyphs(*error);
    return;
  }
  for (const PlaylistPlan& playlist : std::get<Plan>(*app.plan).playlists) {
    want_glyphs(playlist.folder);
    for (const Song& song : playlist.songs) {
      want_glyphs(song.name);
    }
  }
}

}  // namespace velmora
