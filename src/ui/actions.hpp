#pragma once

#include <string>
#include <string_view>

#include "ui/app.hpp"

namespace velmora {

// "Create playlists" and "Restore": the work on the open headphones, run inside the frame
// that handled the click, and the status texts it leaves.

// Whether the song index changed since the backup that was restored.
enum class MusicSinceBackup { Same, Changed };

// The status after a create, after a restore, and after either failed: with the new or the
// restored backup's name, or the error's text.
std::string created_status(std::string_view backup);
std::string restored_status(std::string_view backup, MusicSinceBackup music);
std::string failed_status(std::string_view error);

// Writes the plan's playlists to the open headphones, after a backup, then sets status and
// lists the backups anew; the plan stays as it is. Does nothing unless headphones are open
// with a plan.
void run_create(App& app);

// Puts the backup back on the open headphones, after a safety backup, then sets status and
// lists the backups anew; the plan stays as it is. Does nothing unless headphones are open.
void run_restore(App& app, const std::string& backup);

}  // namespace velmora
