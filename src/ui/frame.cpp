#include "ui/frame.hpp"

#include <algorithm>

#include <imgui.h>

#include "ui/about_window.hpp"
#include "ui/central_panel.hpp"
#include "ui/click_guard.hpp"
#include "ui/footer_panel.hpp"
#include "ui/keyboard_focus.hpp"
#include "ui/text_styles.hpp"

namespace velmora {
namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// Returns the footer's height, so the central panel can take what is left above it.
float footer_area(bool& show_about) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y),
                          ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  // Full width, as tall as its contents.
  ImGui::SetNextWindowSizeConstraints(ImVec2(viewport->WorkSize.x, 0.0f),
                                      ImVec2(viewport->WorkSize.x, viewport->WorkSize.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(kFooterPanelName, nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::PopStyleVar(2);
  footer_panel_ui(show_about);
  const float height = ImGui::GetWindowHeight();
  ImGui::End();
  return height;
}

void about_area(bool& show_about) {
  if (!show_about) {
    return;
  }
  ImGui::SetNextWindowSize(ImVec2(kAboutWidth * ui_scale(), kAboutHeight * ui_scale()),
                           ImGuiCond_FirstUseEver);
  // The body brings its own scroll area.
  if (ImGui::Begin(kAboutWindowName, &show_about,
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    about_window_ui();
  }
  ImGui::End();
}

void central_area(App& app, float footer_height) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(
      ImVec2(viewport->WorkSize.x, std::max(0.0f, viewport->WorkSize.y - footer_height)),
      ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(kCentralPanelName, nullptr, kPanelFlags);
  ImGui::PopStyleVar(2);
  central_panel_ui(app);
  ImGui::End();
}

}  // namespace

void update(App& app) {
  guard_double_clicks();
  keyboard_focus_keys({kCentralPanelName, kFooterPanelName, kAboutWindowName});
  const float footer_height = footer_area(app.show_about);
  about_area(app.show_about);
  central_area(app, footer_height);
}

}  // namespace velmora
