/*
 * Runs the two actions that write to the open headphones folder and turns their outcomes into
 * status lines. Each run returns early without a folder (create also without a Plan), calls the
 * playlists layer, sets status from the Expected's value or error text, lists the backups again
 * and then calls blocking_work_ran; app.plan is left as it was.
 */
#include "ui/actions.hpp"

#include <filesystem>
#include <variant>

#include <fmt/format.h>

#include "playlists/backups.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/restore.hpp"
#include "ui/window/blocking_work.hpp"

namespace velmora {

std::string created_status(std::string_view backup) {
  return fmt::format(
      "Done! Your old playlists were backed up as {}. Safely eject your headphones now.", backup);
}

std::string restored_status(std::string_view backup, MusicSinceBackup music) {
  if (music == MusicSinceBackup::Changed) {
    return fmt::format(
        "Restored playlists from {}, but your music changed since that backup, so some songs "
        "in those playlists may be wrong. Safely eject your headphones now.",
        backup);
  }
  return fmt::format("Restored playlists from {}. Safely eject your headphones now.", backup);
}

std::string failed_status(std::string_view error) {
  return fmt::format("Something went wrong: {}", error);
}

void run_create(App& app) {
  // app.plan may be empty or hold a FileError; get_if gives null for the error, so a plan that
  // failed to build never reaches create_playlists.
  const Plan* plan = app.plan ? std::get_if<Plan>(&*app.plan) : nullptr;
  if (!app.headphones || plan == nullptr) {
    return;
  }
  const std::filesystem::path& root = *app.headphones;
  const Expected<std::string> created = create_playlists(root, *plan);
  set_status(app, created ? created_status(created.value()) : failed_status(created.error().text));
  // Also after a failure: a backup made before it is listed.
  set_backups(app, list_backups(root));
  blocking_work_ran();
}

void run_restore(App& app, const std::string& backup) {
  if (!app.headphones) {
    return;
  }
  const std::filesystem::path& root = *app.headphones;
  const Expected<bool> music_changed = restore_backup(root, backup);
  if (!music_changed) {
    set_status(app, failed_status(music_changed.error().text));
  } else {
    // A true value becomes Changed, which adds the warning that some songs may be wrong.
    set_status(app, restored_status(backup, music_changed.value() ? MusicSinceBackup::Changed
                                                                  : MusicSinceBackup::Same));
  }
  // As in run_create, the backups are listed again after a failure too.
  set_backups(app, list_backups(root));
  blocking_work_ran();
}

}  // namespace velmora
