#pragma once

#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {

// A hash of everything a frame's draw data would put on screen.
std::uint64_t draw_fingerprint(const ImDrawData& data);

// A hash of the toolkit's own state that the next frame is drawn from: which widget is
// hovered, active or focused, which popups are open, and where each window is, how big, how
// far scrolled and whether it is shown. A frame can change it without drawing anything new
// (a popup opens hidden while it is measured), and the next frame then looks different.
std::uint64_t toolkit_state_fingerprint(const ImGuiContext& context);

// Whether the toolkit still has to run frames before the screen shows what its state says:
// a window or popup hidden while it is measured, a window fitting itself to its contents, a
// scroll or keyboard-navigation request not yet carried out.
bool toolkit_owes_frames(const ImGuiContext& context);

// A wake-up draws frames until one draws the same as the one before and leaves the toolkit
// as it was, with nothing owed; then the window may wait for the next event. A click takes
// a press frame, a release frame and the frame that shows its result; a popup one more for
// its measuring frame. The cap only guards against a state that never repeats.
inline constexpr int kMaxFramesPerWake = 12;

class FrameSettling {
 public:
  // After each drawn frame: true when the window may stop drawing.
  bool settled(const ImDrawData& data, const ImGuiContext& context) {
    return settled(draw_fingerprint(data), context);
  }
  // The same, given the frame's draw_fingerprint.
  bool settled(std::uint64_t draw, const ImGuiContext& context);
  // The frame just drawn does not count (it lacked glyphs and is drawn again).
  void forget() { have_previous_ = false; }

 private:
  std::uint64_t previous_draw_ = 0;
  std::uint64_t previous_state_ = 0;
  bool have_previous_ = false;
};

}  // namespace velmora
