#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

inline constexpr const char* kRestoreButtonText = "Restore";

// One row per backup, in list order; a click on a row's "Restore" puts its name in
// restore_request.
void backups_list_ui(const std::vector<std::string>& backups,
                     std::optional<std::string>& restore_request);

// The backup's name and its "Restore" button on one line.
void backup_row_ui(const std::string& name, std::optional<std::string>& restore_request);

}  // namespace velmora
