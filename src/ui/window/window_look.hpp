#pragma once

namespace velmora {

// The window's colours, spacing, fonts and keyboard navigation, for a display with the given
// content scale. Set once on a fresh context, before its font atlas is built.
void setup_window_look(float scale = 1.0f);

}  // namespace velmora
