#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/window/frame_settling.hpp"
#include "ui/window/shown_frame.hpp"

namespace velmora::testing {

// A real Dear ImGui context with no GPU behind it: frames are laid out and their draw data
// built, but nothing is shown. It has the program's own look and fonts, rebuilds the font
// atlas after a frame that asks for glyphs, and settles by the window's own loop, so its
// layout and its frames are the real window's. Input is simulated between frames: the
// pointer and keys through ImGuiIO, the mouse buttons as the window system has them, which
// the toolkit sees at the start of the next frame as the window's backend shows them.
class ImGuiHarness {
 public:
  // `scale` is the display's content scale the look and fonts are set up for.
  explicit ImGuiHarness(float width = 640.0f, float height = 720.0f, float scale = 1.0f);
  ~ImGuiHarness();
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  // Runs one frame: NewFrame, body, Render, then the font atlas rebuild if the frame asked
  // for glyphs.
  void frame(const std::function<void()>& body);
  // Runs the window's frames of one wake-up (at most max_frames), as the window does after
  // each event, and gives the number of frames run. between_frames stands for the events the
  // window would take in between (it polls after each unsettled frame).
  int settle(const std::function<void()>& body, int max_frames = kMaxFramesPerWake,
             const std::function<void()>& between_frames = {});

  void move_mouse(float x, float y);
  // A button pressed or let go; a press let go again before the next frame is still seen
  // for one frame.
  void press(int button = 0);
  void release(int button = 0);

  // The keyboard: a key held down or let go, and a key pressed in one frame and let go in the
  // next.
  void key_down(ImGuiKey key);
  void key_up(ImGuiKey key);
  void type_key(ImGuiKey key, const std::function<void()>& body);

  // A click at a point: press in one frame, release in the next.
  void click(ImVec2 at, const std::function<void()>& body, int button = 0);
  // Activates a widget as the keyboard would; it reports itself clicked in the next frame.
  void activate(ImGuiID id, const std::function<void()>& body);

  // The window of the last frame with this name (a top-level window), or the first child
  // window of parent whose name ends in child_name.
  static ImGuiWindow* window(std::string_view name);
  static ImGuiWindow* child_window(ImGuiWindow* parent, std::string_view child_name);
  // The open popup of a combo box, when there is one.
  static ImGuiWindow* combo_popup();

  // Where a widget is, found as a user finds it: by moving the pointer over the window until
  // the toolkit reports the widget hovered. Runs frames with no button held.
  std::optional<ImRect> find_item(ImGuiID id, const std::function<void()>& body);

 private:
  class Frames;

  ImGuiContext* context_ = nullptr;
  ShownFrame shown_;
  std::array<bool, ImGuiMouseButton_COUNT> buttons_down_{};
  std::array<bool, ImGuiMouseButton_COUNT> buttons_pressed_{};  // since the last frame
  bool hovers(ImGuiID id, ImVec2 at, const std::function<void()>& body);
};

}  // namespace velmora::testing
