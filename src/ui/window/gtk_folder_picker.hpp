#pragma once

#include <filesystem>
#include <optional>

namespace velmora {

// GTK's file chooser in folder mode, with no title, parent, start folder or filters of its
// own, run modally on the calling thread (through the desktop portal where there is one).
// Gives the chosen folder's path, or nothing on cancel, on failure, without a display, or
// when the chosen item has no path in the file system.
std::optional<std::filesystem::path> gtk_pick_folder();

}  // namespace velmora
