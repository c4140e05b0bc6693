#include "ui/widgets/keyboard_focus.hpp"

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {
namespace {

bool pressed(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, true);
}

// A key that presses a control acts once per press: held, it must not repeat the work, as
// Space (the toolkit's own activation) does not.
bool pressed_once(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

void focus_next_window(std::initializer_list<const char*> names, bool backwards) {
  ImGuiContext& g = *GImGui;
  std::vector<ImGuiWindow*> shown;
  for (const char* name : names) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window != nullptr && window->WasActive && !window->Hidden) {
      shown.push_back(window);
    }
  }
  if (shown.empty()) {
    return;
  }
  const ImGuiWindow* focused = g.NavWindow != nullptr ? g.NavWindow->RootWindow : nullptr;
  const int count = static_cast<int>(shown.size());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (shown[i] == focused) {
      at = i;
    }
  }
  int next = 0;
  if (at < 0) {
    next = backwards ? count - 1 : 0;
  } else if (g.NavDisableHighlight) {
    // No focus is shown yet (at start, where the main panel holds it, or after the mouse was
    // used): the first press shows it in the window that holds it rather than skipping that
    // window unseen.
    next = at;
  } else {
    next = (at + (backwards ? count - 1 : 1)) % count;
  }
  ImGui::FocusWindow(shown[next]);
  ImGui::NavInitWindow(shown[next], true);
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
}

}  // namespace

void keyboard_focus_keys(std::initializer_list<const char*> windows) {
  ImGuiContext& g = *GImGui;
  const ImGuiIO& io = g.IO;
  if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) == 0 || g.ActiveId != 0) {
    return;
  }
  // Ctrl+Tab is the toolkit's own window switcher.
  if (pressed(ImGuiKey_Tab) && !io.KeyCtrl && !io.KeyAlt) {
    focus_next_window(windows, io.KeyShift);
    return;
  }
  if ((pressed_once(ImGuiKey_Enter) || pressed_once(ImGuiKey_KeyPadEnter)) && g.NavId != 0 &&
      g.NavWindow != nullptr) {
    ImGui::ActivateItem(g.NavId);
  }
}

}  // namespace velmora
