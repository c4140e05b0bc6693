#pragma once

#include "ui/app.hpp"

namespace velmora {

inline constexpr const char* kNoHeadphonesHint =
    "No headphones found. Connect them with the USB cable and press Refresh, or use Browse… to "
    "pick the drive.";
inline constexpr const char* kCreateButtonText = "Create playlists";
inline constexpr const char* kBackupsHeading = "Backups";
inline constexpr const char* kNoBackupsText =
    "No backups yet. One is made automatically every time you create playlists.";
inline constexpr const char* kBackupsAreaName = "##backups";
inline constexpr const char* kPlanAreaName = "##plan";

// Everything above the footer: the picker row, the hint, the status line, the plan block and
// the backups list. A click on "Create playlists" or "Restore" runs its action at once.
void central_panel_ui(App& app);

}  // namespace velmora
