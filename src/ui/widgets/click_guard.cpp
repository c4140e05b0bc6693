#include "ui/widgets/click_guard.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {
namespace {

struct ClickGuard {
  // A new context (a test's, possibly at a freed one's address) starts its frames anew.
  const ImGuiContext* context = nullptr;
  int frame = 0;
  // The press of the last acting click, while no later press came.
  bool acted = false;
  double press_time = 0.0;
  double last_press_time = -1.0;
  bool dropping = false;  // a dropped press is still held
};

ClickGuard guard;

}  // namespace

void guard_double_clicks() {
  const int frame = ImGui::GetFrameCount();
  if (guard.context != GImGui || frame <= guard.frame) {
    guard = ClickGuard{};
    guard.context = GImGui;
  }
  guard.frame = frame;
  ImGuiIO& io = ImGui::GetIO();
  if (guard.dropping) {
    // Neither its release nor anything in between may press a widget.
    io.MouseClicked[0] = false;
    io.MouseDoubleClicked[0] = false;
    if (io.MouseReleased[0]) {
      io.MouseReleased[0] = false;
      guard.dropping = false;
    } else if (!io.MouseDown[0]) {
      guard.dropping = false;
    }
    return;
  }
  if (!io.MouseClicked[0]) {
    return;
  }
  const double previous_press = guard.last_press_time;
  guard.last_press_time = io.MouseClickedTime[0];
  // Every further press of a run of quick clicks (the second of a double click, the third of
  // a triple click) is dropped, so the run acts once.
  if (guard.acted && io.MouseClickedCount[0] >= 2 && previous_press == guard.press_time) {
    io.MouseClicked[0] = false;
    io.MouseDoubleClicked[0] = false;
    io.MouseClickedCount[0] = 0;
    // Held from now on, as if pressed a moment ago, so nothing reads a fresh press either.
    io.MouseDownDuration[0] = io.DeltaTime;
    guard.press_time = io.MouseClickedTime[0];
    guard.dropping = true;
  }
}

void guarded_item(bool clicked) {
  const ImGuiContext& g = *GImGui;
  // Only a click of the pointer: a key press has no second press to drop.
  if (clicked && g.IO.MouseReleased[0] && g.ActiveIdPreviousFrame == ImGui::GetItemID()) {
    guard.acted = true;
    guard.press_time = g.IO.MouseClickedTime[0];
  }
}

}  // namespace velmora
