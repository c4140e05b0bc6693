/*
 * Draws the footer: a line along the window's top edge, then the disclaimer in small text and the
 * About button. The two share one vertically centred line when both fit, and otherwise wrap.
 * Pressing the button sets the caller's show_about flag.
 */
#include "ui/panels/footer_panel.hpp"

#include <algorithm>

#include <imgui.h>

#include "ui/panels/license_text.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

void draw_top_separator() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const float width = ImGui::GetWindowWidth();
  // Drawn straight onto the window's top edge instead of as a separator item, so it takes no
  // layout space.
  ImGui::GetWindowDrawList()->AddLine(pos, ImVec2(pos.x + width, pos.y),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
}

}  // namespace

void footer_panel_ui(bool& show_about) {
  draw_top_separator();
  footer_row_ui(show_about);
}

void footer_row_ui(bool& show_about) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImFont* small = text_styles().small;
  const float small_height = small->FontSize;
  const float button_height = ImGui::GetFontSize();
  const float line_height = std::max(small_height, button_height);
  const float line_top = ImGui::GetCursorPosY();

  // The label wraps only when the window is narrower than the label itself.
  ImGui::PushFont(small);
  const float label_width = ImGui::CalcTextSize(kDisclaimerText).x;
  const bool label_fits = label_width <= ImGui::GetContentRegionAvail().x;
  if (label_fits) {
    // Centres the smaller text on the shared line. For example, a 13-point label beside a 16-point
    // button moves down (16 - 13) / 2 = 1.5 points.
    ImGui::SetCursorPosY(line_top + (line_height - small_height) * 0.5f);
  }
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(kDisclaimerText);
  ImGui::PopTextWrapPos();
  ImGui::PopFont();

  const float button_width = ImGui::CalcTextSize(kAboutButtonText).x + style.FramePadding.x * 2;
  ImGui::SameLine();
  const bool same_line = label_fits && ImGui::GetContentRegionAvail().x >= button_width;
  if (same_line) {
    ImGui::SetCursorPosY(line_top + (line_height - button_height) * 0.5f);
  } else {
    ImGui::NewLine();
  }
  if (ImGui::SmallButton(kAboutButtonText)) {
    show_about = true;
    // The notices name people in many scripts; their glyphs are only needed from now on.
    want_glyphs(third_party_notices_text(), GlyphUse::Monospace);
  }
}

}  // namespace velmora
