#include "ui/panels/headphones_row.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "playlists/text_display.hpp"
#include "ui/panels/path_equality.hpp"
#include "ui/text/bidi_text.hpp"
#include "ui/text/readable_text.hpp"
#include "ui/widgets/click_guard.hpp"
#include "ui/window/blocking_work.hpp"
#include "ui/window/folder_picker.hpp"

namespace velmora {
namespace {

float button_width(const char* text) {
  return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// What the two buttons leave of the row, so the path shows as far as it fits and the row
// stays on one line.
float combo_width() {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float rest = ImGui::GetContentRegionAvail().x - button_width(kRefreshButtonText) -
                     button_width(kBrowseButtonText) - spacing * 3.0f;
  return std::max(rest, ImGui::GetFontSize() * 6.0f);
}

// The toolkit would hide whatever follows "##" in a preview or an entry, so paths are drawn
// here as they are.
void draw_unparsed_text(ImDrawList* draw_list, ImVec2 min, ImVec2 max, std::string_view text) {
  draw_list->PushClipRect(min, max, true);
  draw_list->AddText(min, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                     text.data() + text.size());
  draw_list->PopClipRect();
}

void draw_combo_preview(ImDrawList* draw_list, ImVec2 combo_min, float width,
                        std::string_view text) {
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const float height = ImGui::GetFrameHeight();
  draw_unparsed_text(draw_list, ImVec2(combo_min.x + padding.x, combo_min.y + padding.y),
                     ImVec2(combo_min.x + width - height, combo_min.y + height), text);
}

}  // namespace

void headphones_row_ui(App& app) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(kHeadphonesLabel);
  ImGui::SameLine();

  // Fixed before anything below can open other headphones.
  const std::string shown_path = app.headphones ? display_path(*app.headphones) : kChooseText;
  std::string cut;
  const std::string shown(visual_text(readable_text(shown_path, cut)));
  std::optional<std::filesystem::path> picked_folder;
  const float width = combo_width();
  const ImVec2 combo_min = ImGui::GetCursorScreenPos();
  ImDrawList* row_draw_list = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo(kHeadphonesComboId, nullptr);
  draw_combo_preview(row_draw_list, combo_min, width, shown);
  if (open) {
    headphones_combo_ui(app.candidates, app.headphones, picked_folder);
    ImGui::EndCombo();
  }

  ImGui::SameLine();
  if (ImGui::Button(kRefreshButtonText)) {
    refresh_headphones(app);
    blocking_work_ran();
  }
  ImGui::SameLine();
  if (ImGui::Button(kBrowseButtonText)) {
    picked_folder = pick_folder();
    blocking_work_ran();
  }

  if (picked_folder) {
    open_headphones(app, std::move(*picked_folder));
    blocking_work_ran();
  }
}

void headphones_combo_ui(const std::vector<std::filesystem::path>& candidates,
                         const std::optional<std::filesystem::path>& headphones,
                         std::optional<std::filesystem::path>& picked_folder) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::filesystem::path& candidate = candidates[i];
    const bool selected = headphones && same_path(*headphones, candidate);
    const std::string path_text = display_path(candidate);
    std::string cut;
    const std::string text(visual_text(readable_text(path_text, cut)));
    // By position: the same folder may be found twice.
    ImGui::PushID(static_cast<int>(i));
    const float text_width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    // Where the toolkit would put the entry's label; its rectangle also holds the spacing.
    const ImVec2 text_pos = ImGui::GetCursorScreenPos();
    const bool picked = ImGui::Selectable("", selected, ImGuiSelectableFlags_SpanAvailWidth,
                                          ImVec2(text_width, 0.0f));
    guarded_item(picked);
    if (picked) {
      picked_folder = candidate;
    }
    draw_unparsed_text(ImGui::GetWindowDrawList(), text_pos, ImGui::GetItemRectMax(), text);
    ImGui::PopID();
  }
}

}  // namespace velmora
