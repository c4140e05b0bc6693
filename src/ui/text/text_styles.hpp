#pragma once

#include <imgui.h>

// The styles' fonts are the glyph atlas's: code that draws in them asks it for the glyphs of
// new texts, and the frame loop rebuilds it.
#include "ui/text/glyph_atlas.hpp"

namespace velmora {

// The program's text styles: DejaVu Sans at three sizes, its bold face for strong text and
// DejaVu Sans Mono, all built into the program.
struct TextStyles {
  ImFont* body = nullptr;
  ImFont* small = nullptr;
  ImFont* heading = nullptr;
  ImFont* strong = nullptr;
  ImFont* mono = nullptr;
  ImVec4 error_color = ImVec4(1.0f, 0.35f, 0.35f, 1.0f);
};

// Font sizes in points, before the display's scale.
inline constexpr float kBodyTextSize = 15.0f;
inline constexpr float kSmallTextSize = 12.5f;
inline constexpr float kHeadingTextSize = 20.0f;
inline constexpr float kMonospaceTextSize = 13.0f;

// Puts the program's fonts into the current context's atlas, scaled for the display, and
// forgets the characters asked for by an earlier context. Call before the atlas is built.
void setup_text_styles(float scale = 1.0f);

// The styles' fonts as the atlas was last built; a rebuild replaces them.
const TextStyles& text_styles();

// The display's content scale that the styles were set up for; sizes in points times this
// give pixels.
float ui_scale();

}  // namespace velmora
