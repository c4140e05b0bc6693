#include "ui/frame.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/panels/about_window.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/panels/footer_panel.hpp"
#include "ui/text/text_styles.hpp"
#include "ui/widgets/click_guard.hpp"
#include "ui/widgets/keyboard_focus.hpp"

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

// Where the toolkit puts a window it shows for the first time, from the main window's corner.
constexpr float kNewWindowOffset = 60.0f;

// The About window stays inside the main window, so its close button and resize grip can
// always be reached: never larger than it, and moved back in when it would stick out (after
// the main window shrank, or when it is dragged against an edge).
void keep_about_inside(const ImGuiViewport& viewport, ImVec2 default_size) {
  const ImVec2 area_min = viewport.WorkPos;
  const ImVec2 area_size = viewport.WorkSize;
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), area_size);
  const ImGuiWindow* about = ImGui::FindWindowByName(kAboutWindowName);
  ImVec2 pos(area_min.x + kNewWindowOffset, area_min.y + kNewWindowOffset);
  ImVec2 size = default_size;
  if (about != nullptr) {
    pos = about->Pos;
    size = about->Collapsed ? about->Size : about->SizeFull;
  }
  size = ImVec2(std::min(size.x, area_size.x), std::min(size.y, area_size.y));
  const ImVec2 inside(
      std::clamp(pos.x, area_min.x, std::max(area_min.x, area_min.x + area_size.x - size.x)),
      std::clamp(pos.y, area_min.y, std::max(area_min.y, area_min.y + area_size.y - size.y)));
  if (inside.x != pos.x || inside.y != pos.y) {
    ImGui::SetNextWindowPos(inside, ImGuiCond_Always);
  }
}

void about_area(bool& show_about, WrappedTextLayout& notices) {
  if (!show_about) {
    return;
  }
  const ImVec2 default_size(kAboutWidth * ui_scale(), kAboutHeight * ui_scale());
  ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
  keep_about_inside(*ImGui::GetMainViewport(), default_size);
  // The body brings its own scroll area.
  if (ImGui::Begin(kAboutWindowName, &show_about,
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    about_window_ui(notices);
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
  about_area(app.show_about, app.notices_layout);
  central_area(app, footer_height);
}

}  // namespace velmora
