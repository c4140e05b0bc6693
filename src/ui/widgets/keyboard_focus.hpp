#pragma once

#include <initializer_list>

namespace velmora {

// The toolkit's keyboard navigation moves with the arrow keys between the widgets of one
// window and presses the focused one with Space. This adds the rest, at the start of a
// frame, before the named windows are drawn:
// - Tab and Shift+Tab move the focus to the next or previous of those windows (in the order
//   given, skipping any not drawn in the last frame), onto its first widget;
// - Enter presses the focused widget as Space does.
void keyboard_focus_keys(std::initializer_list<const char*> windows);

}  // namespace velmora
