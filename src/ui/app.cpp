#include "ui/app.hpp"

#include <string_view>
#include <utility>
#include <variant>

#include "playlists/backups.hpp"
#include "playlists/discovery.hpp"
#include "playlists/text_display.hpp"
#include "ui/text/glyph_atlas.hpp"
#include "ui/text/readable_text.hpp"

namespace velmora {
namespace {

// Only what is drawn needs glyphs: a huge text of many scripts would otherwise fill the atlas
// with characters nobody sees.
void want_glyphs_drawn(std::string_view text) {
  std::string cut;
  want_glyphs(readable_text(text, cut));
}

void want_glyphs_of(const PlanOrError& plan) {
  if (const auto* error = std::get_if<FileError>(&plan)) {
    want_glyphs_drawn(error->text);
    return;
  }
  for (const PlaylistPlan& playlist : std::get<Plan>(plan).playlists) {
    want_glyphs_drawn(playlist.folder);
    for (const Song& song : playlist.songs) {
      want_glyphs_drawn(song.name);
    }
  }
}

}  // namespace

void set_status(App& app, std::string status) {
  want_glyphs_drawn(status);
  app.status = std::move(status);
}

void set_plan(App& app, PlanOrError plan) {
  want_glyphs_of(plan);
  app.plan = std::move(plan);
  // A new plan is new lists: nothing the plan list kept of the old one may stand.
  app.plan_list = {};
}

void set_backups(App& app, std::vector<std::string> backups) {
  for (const std::string& backup : backups) {
    want_glyphs_drawn(backup);
  }
  app.backups = std::move(backups);
}

void open_headphones(App& app, std::filesystem::path root) {
  app.status.clear();
  // Looked up by its path once: the test, the plan and the backups all see the same folder.
  Expected<OpenFolder> headphones = open_folder_by_path(root, FolderAccess::SearchOnly);
  if (!headphones || !looks_like_headphones(*headphones)) {
    set_status(app, not_headphones_message(root));
    return;
  }
  set_plan(app, build_plan(*headphones));
  set_backups(app, list_backups(*headphones));
  want_glyphs_drawn(display_path(root));
  app.headphones = std::move(root);
}

void refresh_headphones(App& app, const std::vector<std::filesystem::path>& mount_folders,
                        const std::vector<std::filesystem::path>& roots) {
  app.candidates = find_headphones(mount_folders, roots);
  for (const std::filesystem::path& candidate : app.candidates) {
    want_glyphs_drawn(display_path(candidate));
  }
  if (!app.headphones && !app.candidates.empty()) {
    open_headphones(app, app.candidates.front());
  }
}

void refresh_headphones(App& app) {
  refresh_headphones(app, default_mount_folders(), drive_roots());
}

}  // namespace velmora
