#include "ui/app_glyphs.hpp"

#include <string>
#include <string_view>
#include <variant>

#include "playlists/text_display.hpp"
#include "ui/readable_text.hpp"
#include "ui/text_styles.hpp"

namespace velmora {
namespace {

// Only what is drawn needs glyphs: a huge text of many scripts would otherwise fill the atlas
// with characters nobody sees.
void want_glyphs_drawn(std::string_view text) {
  std::string cut;
  want_glyphs(readable_text(text, cut));
}

}  // namespace

void want_glyphs_of(const App& app) {
  for (const auto& candidate : app.candidates) {
    want_glyphs_drawn(display_path(candidate));
  }
  if (app.headphones) {
    want_glyphs_drawn(display_path(*app.headphones));
  }
  want_glyphs_drawn(app.status);
  for (const std::string& backup : app.backups) {
    want_glyphs_drawn(backup);
  }
  if (!app.plan) {
    return;
  }
  if (const auto* error = std::get_if<FileError>(&*app.plan)) {
    want_glyphs_drawn(error->text);
    return;
  }
  for (const PlaylistPlan& playlist : std::get<Plan>(*app.plan).playlists) {
    want_glyphs_drawn(playlist.folder);
    for (const Song& song : playlist.songs) {
      want_glyphs_drawn(song.name);
    }
  }
}

}  // namespace velmora
