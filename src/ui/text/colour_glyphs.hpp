#pragma once

#include <string>
#include <vector>

#include <imgui.h>

namespace velmora {

// Colour emoji fonts (such as Noto Color Emoji) hold bitmaps at one large size and no
// outlines, which the toolkit's font builder cannot scale. Their glyphs are drawn here with
// FreeType, scaled down to the text size and put into the atlas as glyphs of their own.
struct ColourGlyph {
  ImWchar character = 0;
  int width = 0;
  int height = 0;
  float advance = 0.0f;
  ImVec2 offset;                   // from the line's top left
  std::vector<unsigned int> rgba;  // straight alpha, IM_COL32 order, rows top to bottom
};

// Whether a font file's bytes are a bitmap-only colour font that needs this path.
bool is_colour_bitmap_font(const std::string& bytes);

// The glyphs of `characters` from such a font, one em `em` pixels high, standing on a
// baseline `ascent` pixels below the line's top. Characters the font lacks are left out.
std::vector<ColourGlyph> render_colour_glyphs(const std::string& bytes,
                                              const std::vector<ImWchar>& characters, float em,
                                              float ascent);

// Reserves the glyphs' places in the current atlas for `font`. Call after the font is added
// and before the atlas is built; gives one rectangle id per glyph.
std::vector<int> reserve_colour_glyphs(ImFont* font, const std::vector<ColourGlyph>& glyphs);

// Paints the glyphs into the built atlas at their reserved places and marks them coloured, so
// the text colour does not tint them.
void paint_colour_glyphs(ImFont* font, const std::vector<ColourGlyph>& glyphs,
                         const std::vector<int>& rect_ids);

}  // namespace velmora
