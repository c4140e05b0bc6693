#pragma once

#include "ui/app.hpp"

namespace velmora {

// Names of the frame's areas, fixed so the toolkit finds the same window every frame.
inline constexpr const char* kFooterPanelName = "##footer_panel";
inline constexpr const char* kCentralPanelName = "##central_panel";
inline constexpr const char* kAboutWindowName = "About";

// The About window's size when first shown, in points.
inline constexpr float kAboutWidth = 520.0f;
inline constexpr float kAboutHeight = 560.0f;

// Draws one frame into the current Dear ImGui context, between NewFrame and Render: the
// footer, the About window while it is open, then the central panel with everything else.
void update(App& app);

}  // namespace velmora
