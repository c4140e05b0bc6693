#pragma once

#include <string_view>

#include <imgui.h>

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

const TextStyles& text_styles();

// The display's content scale that the styles were set up for; sizes in points times this
// give pixels.
float ui_scale();

// Which fonts a text is drawn in: names from the headphones in body and strong text, the
// About window's notices in monospace.
enum class GlyphUse { Names, Monospace };

// Notes the characters of a text that the atlas was not built with, so the next rebuild
// adds them. Cheap for ASCII; safe to call before the atlas is built.
void want_glyphs(std::string_view utf8, GlyphUse use = GlyphUse::Names);

// Whether want_glyphs noted characters that are not in the atlas yet.
bool fonts_need_rebuild();

// Builds the atlas anew with every noted character, taking those DejaVu lacks from system
// fonts found by fontconfig. Call between frames; the renderer must then upload the atlas
// texture again.
void rebuild_fonts();

}  // namespace velmora
