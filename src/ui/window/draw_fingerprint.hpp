#pragma once

#include <cstdint>

#include <imgui.h>

namespace velmora {

// A hash of everything a frame's draw data would put on screen.
std::uint64_t draw_fingerprint(const ImDrawData& data);

// A hash of the toolkit's own state that the next frame is drawn from: which widget is
// hovered, active or focused, which popups are open, and where each window is, how big, how
// far scrolled and whether it is shown.
std::uint64_t toolkit_state_fingerprint(const ImGuiContext& context);

}  // namespace velmora
