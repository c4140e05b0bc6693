/*
 * Sits between GLFW's key and mouse-button callbacks and those of the toolkit's backend. Key
 * events are queued and handed to the backend at the start of each frame; mouse buttons pass
 * straight through. After blocking work, drop_input_from_blocking_work polls the waiting events
 * with dropping set, which discards key presses and repeats and every mouse press; a button whose
 * press was discarded is then held up in io.MouseDown until GLFW reports it released.
 */
#include "ui/window/glfw_input_guard.hpp"

#include <array>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "ui/window/blocking_work.hpp"
#include "ui/window/key_event_queue.hpp"

namespace velmora {
namespace {

struct InputGuard {
  GLFWkeyfun backend_key = nullptr;
  GLFWmousebuttonfun backend_button = nullptr;
  KeyEventQueue keys;
  bool dropping = false;
  std::array<bool, GLFW_MOUSE_BUTTON_LAST + 1> dropped_held{};  // a dropped press not let go
};

InputGuard guard;

KeyAction key_action(int action) {
  switch (action) {
    case GLFW_RELEASE:
      return KeyAction::Release;
    case GLFW_REPEAT:
      return KeyAction::Repeat;
    default:
      return KeyAction::Press;
  }
}

int glfw_action(KeyAction action) {
  switch (action) {
    case KeyAction::Release:
      return GLFW_RELEASE;
    case KeyAction::Repeat:
      return GLFW_REPEAT;
    case KeyAction::Press:
      break;
  }
  return GLFW_PRESS;
}

void on_key(GLFWwindow* /*window*/, int key, int scancode, int action, int mods) {
  // Releases still pass, so a key held before the work is let go for the backend too.
  if (guard.dropping && action != GLFW_RELEASE) {
    return;
  }
  guard.keys.push(KeyEvent{key, scancode, key_action(action), mods});
}

void on_mouse_button(GLFWwindow* window, int button, int action, int mods) {
  // Buttons outside GLFW's range are neither marked nor dropped, only passed on.
  const bool known = button >= 0 && button < static_cast<int>(guard.dropped_held.size());
  if (known && action == GLFW_PRESS && guard.dropping) {
    guard.dropped_held[button] = true;
    return;
  }
  // A release, or a press that is not dropped, clears the dropped mark.
  if (known) {
    guard.dropped_held[button] = false;
  }
  if (guard.backend_button != nullptr) {
    guard.backend_button(window, button, action, mods);
  }
}

}  // namespace

void install_input_guard(GLFWwindow* window) {
  // Installing again starts with an empty queue and no marks.
  guard = InputGuard{};
  guard.backend_key = glfwSetKeyCallback(window, on_key);
  guard.backend_button = glfwSetMouseButtonCallback(window, on_mouse_button);
}

void guard_input_for_frame(GLFWwindow* window) {
  guard.keys.deliver([window](const KeyEvent& event) {
    if (guard.backend_key != nullptr) {
      guard.backend_key(window, event.key, event.scancode, glfw_action(event.action), event.mods);
    }
  });
  ImGuiIO& io = ImGui::GetIO();
  for (int button = 0; button < static_cast<int>(guard.dropped_held.size()); ++button) {
    if (!guard.dropped_held[button]) {
      continue;
    }
    // The mark ends once GLFW no longer sees the button down; until then the toolkit's view of it
    // is forced up every frame.
    if (glfwGetMouseButton(window, button) != GLFW_PRESS) {
      guard.dropped_held[button] = false;
    } else if (button < IM_ARRAYSIZE(io.MouseDown)) {
      io.MouseDown[button] = false;
    }
  }
}

void drop_input_from_blocking_work() {
  if (!take_blocking_work()) {
    return;
  }
  // Presses still queued from before the poll are dropped too, not only the ones it brings in.
  guard.keys.drop_presses();
  guard.dropping = true;
  glfwPollEvents();
  guard.dropping = false;
}

bool toolkit_sees_button_down(GLFWwindow* window, int button) {
  const bool dropped = button >= 0 && button < static_cast<int>(guard.dropped_held.size()) &&
                       guard.dropped_held[button];
  return !dropped && glfwGetMouseButton(window, button) == GLFW_PRESS;
}

bool key_events_waiting() {
  return !guard.keys.empty();
}

}  // namespace velmora
