#include "ui/click_guard.hpp"

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {
namespace {

struct ClickGuard {
  // A new context (a test's, possibly at a freed one's address) starts its frames anew.
  const ImGuiContext* context = nullptr;
  int frame = 0;
  // The widget of the last acting click, as it stood then.
  bool acted = false;
  ImGuiID id = 0;
  ImRect rect;
  std::string target;
  double press_time = 0.0;
  int frames_since = 0;
  bool seen_in_place = false;  // in the frame being drawn
  bool in_place = false;       // in the last frame drawn after the click
  double last_press_time = -1.0;
  bool dropping = false;  // a dropped press is still held
};

ClickGuard guard;

bool same_rect(const ImRect& a, const ImRect& b) {
  return a.Min.x == b.Min.x && a.Min.y == b.Min.y && a.Max.x == b.Max.x && a.Max.y == b.Max.y;
}

}  // namespace

void guard_double_clicks() {
  const int frame = ImGui::GetFrameCount();
  if (guard.context != GImGui || frame <= guard.frame) {
    guard = ClickGuard{};
    guard.context = GImGui;
  }
  guard.frame = frame;
  if (guard.acted) {
    guard.in_place = guard.frames_since > 0 && guard.seen_in_place;
    guard.seen_in_place = false;
    ++guard.frames_since;
  }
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
  if (guard.acted && io.MouseDoubleClicked[0] && previous_press == guard.press_time &&
      !guard.in_place) {
    io.MouseClicked[0] = false;
    io.MouseDoubleClicked[0] = false;
    // Held from now on, as if pressed a moment ago, so nothing reads a fresh press either.
    io.MouseDownDuration[0] = io.DeltaTime;
    guard.acted = false;
    guard.dropping = true;
  }
}

void guarded_item(std::string_view target, bool clicked) {
  const ImGuiContext& g = *GImGui;
  const ImGuiID id = ImGui::GetItemID();
  const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // Only a click of the pointer: a key press has no second press to drop.
  if (clicked && g.IO.MouseReleased[0] && g.ActiveIdPreviousFrame == id) {
    guard.acted = true;
    guard.id = id;
    guard.rect = rect;
    guard.target.assign(target);
    guard.press_time = g.IO.MouseClickedTime[0];
    guard.frames_since = 0;
    guard.seen_in_place = false;
    guard.in_place = false;
    return;
  }
  if (guard.acted && id == guard.id && same_rect(rect, guard.rect) && target == guard.target) {
    guard.seen_in_place = true;
  }
}

}  // namespace velmora
