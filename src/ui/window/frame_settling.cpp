#include "ui/window/frame_settling.hpp"

#include <cfloat>
#include <chrono>
#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/text_styles.hpp"
#include "ui/window/draw_fingerprint.hpp"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  const std::chrono::duration<double> spent = Clock::now() - start;
  return spent.count();
}

// Whether the toolkit still has to run frames before the screen shows what its state says:
// a window or popup hidden while it is measured, a window fitting itself to its contents, a
// scroll or keyboard-navigation request not yet carried out.
bool toolkit_owes_frames(const ImGuiContext& context) {
  if (context.NavInitRequest || context.NavMoveSubmitted || context.NavMoveForwardToNextFrame ||
      context.NavNextActivateId != 0) {
    return true;
  }
  for (const ImGuiWindow* window : context.Windows) {
    if (!window->Active) {
      continue;
    }
    if (window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0 ||
        window->HiddenFramesForRenderOnly > 0 || window->AutoFitFramesX > 0 ||
        window->AutoFitFramesY > 0 || window->ScrollTarget.x != FLT_MAX ||
        window->ScrollTarget.y != FLT_MAX) {
      return true;
    }
  }
  return false;
}

// A frame can change the toolkit's state without drawing anything new (a popup opens hidden
// while it is measured), and the next frame then looks different; so a repeat needs both.
class FrameSettling {
 public:
  // After each frame: true when it drew and left the same as the one before, owing nothing.
  bool settled(std::uint64_t draw, const ImGuiContext& context) {
    const std::uint64_t state = toolkit_state_fingerprint(context);
    const bool repeated = have_previous_ && draw == previous_draw_ && state == previous_state_;
    previous_draw_ = draw;
    previous_state_ = state;
    have_previous_ = true;
    return repeated && !toolkit_owes_frames(context);
  }
  // The frame just drawn does not count (it lacked glyphs and is drawn again).
  void forget() { have_previous_ = false; }

 private:
  std::uint64_t previous_draw_ = 0;
  std::uint64_t previous_state_ = 0;
  bool have_previous_ = false;
};

// Whether the toolkit last saw a mouse button other than it now is. The backend shows a
// press that came and went between two frames as held for one frame; when the release is
// taken in the same batch of events, no event is left to wake the window for it, so the
// window must draw on until the toolkit has seen the button as it is.
bool mouse_buttons_pending(const FrameHost& host) {
  const ImGuiIO& io = ImGui::GetIO();
  for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
    if (io.MouseDown[button] != host.button_down(button)) {
      return true;
    }
  }
  return false;
}

// Input the toolkit has not seen as it is yet: nothing is left to wake the window for it.
bool input_pending(const FrameHost& host) {
  return mouse_buttons_pending(host) || host.key_events_waiting();
}

}  // namespace

bool rebuild_fonts_if_needed(FrameHost& host) {
  if (!fonts_need_rebuild()) {
    return false;
  }
  rebuild_fonts();
  host.fonts_rebuilt();
  return true;
}

WakeReport settle_frames(FrameHost& host, ShownFrame& shown, int max_frames) {
  const Clock::time_point start = Clock::now();
  FrameSettling settling;
  WakeReport report;
  while (report.frames < max_frames) {
    host.lay_out_frame();
    const std::uint64_t fingerprint = draw_fingerprint(*ImGui::GetDrawData());
    if (shown.needs_drawing(fingerprint)) {
      host.show_frame();
      shown.shown(fingerprint);
      if (report.shown == 0) {
        report.seconds_to_first_shown = seconds_since(start);
      }
      ++report.shown;
    }
    host.frame_done();
    ++report.frames;
    if (rebuild_fonts_if_needed(host)) {
      // The frame just drawn lacked glyphs; draw again with them.
      settling.forget();
      shown.forget();
      continue;
    }
    if (settling.settled(fingerprint, *ImGui::GetCurrentContext()) && !input_pending(host)) {
      break;
    }
    if (!host.take_events()) {
      break;
    }
  }
  report.seconds = seconds_since(start);
  return report;
}

}  // namespace velmora
