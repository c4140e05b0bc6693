#include "ui/app.hpp"

#include <utility>

#include "playlists/discovery.hpp"
#include "playlists/file_helpers.hpp"

namespace velmora {

void open_headphones(App& app, std::filesystem::path root) {
  app.status.clear();
  if (!looks_like_headphones(root)) {
    app.status = not_headphones_message(root);
    return;
  }
  app.plan = build_plan(root);
  app.backups = list_backups(root);
  app.headphones = std::move(root);
}

void refresh_headphones(App& app, const std::vector<std::filesystem::path>& mount_folders,
                        const std::vector<std::filesystem::path>& roots) {
  app.candidates = find_headphones(mount_folders, roots);
  if (!app.headphones && !app.candidates.empty()) {
    open_headphones(app, app.candidates.front());
  }
}

void refresh_headphones(App& app) {
  refresh_headphones(app, default_mount_folders(), drive_roots());
}

}  // namespace velmora
