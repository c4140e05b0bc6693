#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace velmora {

// Shows a dialog for picking one folder and blocks until it closes; nothing when the user
// cancels or no dialog could be shown.
using FolderPicker = std::function<std::optional<std::filesystem::path>()>;

// The window installs the system's dialog here; "Browse…" calls whatever is installed.
// Without one (headless frames), picking gives nothing.
void set_folder_picker(FolderPicker picker);
std::optional<std::filesystem::path> pick_folder();

}  // namespace velmora
