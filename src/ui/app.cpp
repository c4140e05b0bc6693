#include "ui/app.hpp"

#include <utility>

#include "playlists/backups.hpp"
#include "playlists/discovery.hpp"

namespace velmora {

void open_headphones(App& app, std::filesystem::path root) {
  app.status.clear();
  // Looked up by its path once: the test, the plan and the backups all see the same folder.
  Expected<OpenFolder> headphones = open_folder_by_path(root, FolderAccess::SearchOnly);
  if (!headphones || !looks_like_headphones(*headphones)) {
    app.status = not_headphones_message(root);
    return;
  }
  app.plan = build_plan(*headphones);
  app.backups = list_backups(*headphones);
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
