#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace velmora {

// The toolkit's font atlas: the program's built-in fonts with the characters its own texts
// need, grown by the characters that other texts ask for. What the built-in fonts lack comes
// from system fonts.

// Which fonts a text is drawn in: names from the headphones in body and strong text, the
// About window's notices in monospace.
enum class GlyphUse { Names, Monospace };

// The fonts built into the program: DejaVu Sans, its bold face and DejaVu Sans Mono.
enum class BuiltInFont { Sans, SansBold, Mono };

// One font of the atlas. With a glyph use it draws every character noted for that use;
// without one, only the program's own texts.
struct AtlasFont {
  BuiltInFont face = BuiltInFont::Sans;
  float pixel_size = 0.0f;
  std::optional<GlyphUse> use;
  ImFont** built = nullptr;  // set to the font each time the atlas is built
};

// Puts the fonts into the current context's atlas, the first as the default font, and forgets
// the characters asked for by an earlier context. Call before the atlas is built.
void start_glyph_atlas(std::vector<AtlasFont> fonts);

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
