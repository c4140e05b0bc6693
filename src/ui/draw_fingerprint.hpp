#pragma once

#include <cstdint>

#include <imgui.h>

namespace velmora {

// A hash of everything a frame's draw data would put on screen. Two frames with the same
// fingerprint look the same, so the window stops drawing once it repeats.
std::uint64_t draw_fingerprint(const ImDrawData& data);

}  // namespace velmora
