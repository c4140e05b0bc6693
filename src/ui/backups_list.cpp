/*
 * Draws the backups as rows of a name and a Restore button. A click only records that backup's
 * name in restore_request for the caller to act on, and each row reports its button to the click
 * guard.
 */
#include "ui/backups_list.hpp"

#include <imgui.h>

#include "ui/bidi_text.hpp"
#include "ui/click_guard.hpp"
#include "ui/readable_text.hpp"

namespace velmora {

void backups_list_ui(const std::vector<std::string>& backups,
                     std::optional<std::string>& restore_request) {
  for (std::size_t i = 0; i < backups.size(); ++i) {
    // By position: two names may read the same once undecodable bytes became U+FFFD.
    ImGui::PushID(static_cast<int>(i));
    backup_row_ui(backups[i], restore_request);
    ImGui::PopID();
  }
}

void backup_row_ui(const std::string& name, std::optional<std::string>& restore_request) {
  ImGui::AlignTextToFramePadding();
  std::string cut;
  const std::string_view shown = visual_text(readable_text(name, cut));
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::SameLine();
  const bool restore = ImGui::Button(kRestoreButtonText);
  guarded_item(restore);
  if (restore) {
    // The stored name, not the shown text, so the restore gets the exact bytes.
    restore_request = name;
  }
}

}  // namespace velmora
