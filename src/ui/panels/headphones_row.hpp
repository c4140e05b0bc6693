#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "ui/app.hpp"

namespace velmora {

inline constexpr const char* kHeadphonesLabel = "Headphones:";
inline constexpr const char* kChooseText = "choose…";
inline constexpr const char* kRefreshButtonText = "Refresh";
inline constexpr const char* kBrowseButtonText = "Browse…";
inline constexpr const char* kHeadphonesComboId = "##headphones";

// The picker row: the open folder in a combo box listing the found ones, "Refresh" and
// "Browse…". Scans and opens through App's operations.
void headphones_row_ui(App& app);

// The combo box's popup: one entry per found folder, marked when it is the open one. A click
// puts the entry's path in picked_folder.
void headphones_combo_ui(const std::vector<std::filesystem::path>& candidates,
                         const std::optional<std::filesystem::path>& headphones,
                         std::optional<std::filesystem::path>& picked_folder);

}  // namespace velmora
