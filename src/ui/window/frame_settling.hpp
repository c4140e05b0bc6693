#pragma once

#include "ui/window/shown_frame.hpp"

namespace velmora {

// A wake-up draws frames until one draws the same as the one before and leaves the toolkit
// as it was, with nothing owed and no input it has yet to see; then the window may wait for
// the next event. A click takes a press frame, a release frame and the frame that shows its
// result; a popup one more for its measuring frame. The cap only guards against a state that
// never repeats.
inline constexpr int kMaxFramesPerWake = 12;

// What the frames of a wake-up are drawn with: the window's GLFW and OpenGL, or a headless
// context in the tests. The frames are those of the current Dear ImGui context.
class FrameHost {
 public:
  virtual ~FrameHost() = default;

  // Runs the toolkit's frame and the update, up to the frame's draw data.
  virtual void lay_out_frame() = 0;
  // Puts the frame just laid out on screen.
  virtual void show_frame() = 0;
  // Right after each frame, shown or not.
  virtual void frame_done() = 0;
  // The font atlas was built anew; what the renderer holds of it must follow.
  virtual void fonts_rebuilt() = 0;
  // A mouse button as the toolkit should see it in its next frame.
  virtual bool button_down(int button) const = 0;
  // Key events held back for later frames, each of which must be drawn.
  virtual bool key_events_waiting() const = 0;
  // Takes in the events that came meanwhile; false when the window is to close.
  virtual bool take_events() = 0;
};

// What one wake-up cost: the frames it laid out, how many of them it drew and swapped (a
// frame that would draw what the screen shows already is not), the time they took together,
// and the time until the first of them was on screen (0 when none was).
struct WakeReport {
  int frames = 0;
  int shown = 0;
  double seconds = 0.0;
  double seconds_to_first_shown = 0.0;
};

// Runs frames until the screen settles, at most max_frames: what the window does after each
// event before it waits for the next. `shown` is what the screen shows, kept between
// wake-ups.
WakeReport settle_frames(FrameHost& host, ShownFrame& shown, int max_frames = kMaxFramesPerWake);

// After a frame that asked for characters the atlas lacks: builds it anew with them and lets
// the host follow. Gives whether it did.
bool rebuild_fonts_if_needed(FrameHost& host);

}  // namespace velmora
