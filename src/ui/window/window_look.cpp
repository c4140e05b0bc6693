#include "ui/window/window_look.hpp"

#include <imgui.h>

#include "ui/text/text_styles.hpp"

namespace velmora {

void setup_window_look(float scale) {
  ImGui::StyleColorsDark();
  // Every button, combo box and section can be reached and pressed from the keyboard too.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGuiStyle& style = ImGui::GetStyle();
  // The About window floats over the panels; see-through it would mix their texts.
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  // Popups too, or the text under a combo box's list shows through it.
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.PopupRounding = 3.0f;
  style.WindowRounding = 4.0f;
  style.ScrollbarRounding = 6.0f;
  // The selection stroke, which the order editor's insertion line is painted with; the
  // toolkit itself only outlines drop targets with it, which the program has none of.
  style.Colors[ImGuiCol_DragDropTarget] = ImVec4(192.0f / 255.0f, 222.0f / 255.0f, 1.0f, 1.0f);
  style.ScaleAllSizes(scale);
  setup_text_styles(scale);
}

}  // namespace velmora
