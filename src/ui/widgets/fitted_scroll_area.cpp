#include "ui/widgets/fitted_scroll_area.hpp"

#include <algorithm>

#include <imgui_internal.h>

namespace velmora {

FittedScrollArea::FittedScrollArea(const char* name, float max_height) : id_(ImGui::GetID(name)) {
  // Before the first measurement the area takes all it may.
  const float content_height = ImGui::GetStateStorage()->GetFloat(id_, max_height);
  // A height of zero would mean "all that is left" to BeginChild.
  const float height = std::max(1.0f, std::min(content_height, max_height));
  ImGui::BeginChild(id_, ImVec2(0.0f, height), false);
}

FittedScrollArea::~FittedScrollArea() {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float content_height = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
  ImGui::EndChild();
  ImGui::GetStateStorage()->SetFloat(id_, content_height);
}

}  // namespace velmora
