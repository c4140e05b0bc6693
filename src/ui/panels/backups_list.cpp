#include "ui/panels/backups_list.hpp"

#include <imgui.h>

#include "ui/text/bidi_text.hpp"
#include "ui/text/readable_text.hpp"
#include "ui/widgets/click_guard.hpp"

namespace velmora {

void backups_list_ui(const std::vector<std::string>& backups,
                     std::optional<std::string>& restore_request) {
  int alike_before = 0;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    // By name, so a row keeps its id (and with it the keyboard focus) when a new backup
    // moves it down; names that read the same (undecodable bytes shown as U+FFFD) stand side
    // by side in the sorted list and are told apart by their place among themselves.
    alike_before = i > 0 && backups[i] == backups[i - 1] ? alike_before + 1 : 0;
    ImGui::PushID(backups[i].data(), backups[i].data() + backups[i].size());
    if (alike_before > 0) {
      ImGui::PushID(alike_before);
    }
    backup_row_ui(backups[i], restore_request);
    if (alike_before > 0) {
      ImGui::PopID();
    }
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
    restore_request = name;
  }
}

}  // namespace velmora
