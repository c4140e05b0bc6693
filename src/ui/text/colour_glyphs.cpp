/*
 * Puts the glyphs of colour bitmap fonts into the toolkit's font atlas. These are faces with fixed
 * colour strikes that cannot be scaled. render_colour_glyphs loads each character's BGRA bitmap
 * from the nearest strike and shrinks it to the wanted em. reserve_colour_glyphs asks the atlas
 * for one custom rectangle per glyph. Once the atlas is built, paint_colour_glyphs copies the
 * pixels into those rectangles. Glyphs and rectangle ids must stay in the same order between the
 * last two calls.
 */
#include "ui/text/colour_glyphs.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora {
namespace {

// Owns the FreeType library and the face opened from it; the face is released before the library,
// and copying is refused so neither is freed twice.
struct FreeType {
  FreeType() {
    if (FT_Init_FreeType(&library) != 0) {
      // A failed init leaves library null, which open() then refuses.
      library = nullptr;
    }
  }
  ~FreeType() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // The face reads straight from `bytes`, which must outlive this object; only face index 0 is
  // opened.
  bool open(const std::string& bytes) {
    return library != nullptr &&
           FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                              static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

bool needs_this_path(FT_Face face) {
  return !FT_IS_SCALABLE(face) && FT_HAS_FIXED_SIZES(face) && FT_HAS_COLOR(face);
}

// The smallest strike at least as big as the wanted size, so scaling only ever shrinks;
// the biggest when none is.
int best_strike(FT_Face face, float em) {
  // With strikes of 32, 64 and 128 pixels and em 40, the 64 strike is chosen; with em 200 none is
  // large enough, so the 128 one is. Starting biggest at 0 relies on the face having at least one
  // fixed size, which needs_this_path checks.
  int best = -1;
  int biggest = 0;
  const auto ppem = [&](int i) {
    return static_cast<float>(face->available_sizes[i].y_ppem) / 64.0f;
  };
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if (ppem(i) >= em && (best < 0 || ppem(i) < ppem(best))) {
      best = i;
    }
    if (ppem(i) > ppem(biggest)) {
      biggest = i;
    }
  }
  return best >= 0 ? best : biggest;
}

// Shrinks premultiplied BGRA by averaging every source pixel under a target pixel, then gives
// straight-alpha RGBA as the toolkit's atlas holds it.
std::vector<unsigned int> shrink(const FT_Bitmap& bitmap, int width, int height) {
  std::vector<unsigned int> out(static_cast<std::size_t>(width) * height, 0);
  const int w = static_cast<int>(bitmap.width);
  const int h = static_cast<int>(bitmap.rows);
  for (int y = 0; y < height; ++y) {
    // Each target row averages source rows [y0, y1); shrinking 136 rows to 40 gives rows 0 to 2
    // for y 0 and rows 3 to 5 for y 1, and the max keeps one row when enlarging.
    const int y0 = y * h / height;
    const int y1 = std::max((y + 1) * h / height, y0 + 1);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * w / width;
      const int x1 = std::max((x + 1) * w / width, x0 + 1);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
        for (int sx = x0; sx < x1; ++sx) {
          for (int k = 0; k < 4; ++k) {
            sum[k] += row[sx * 4 + k];
          }
        }
      }
      const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      // Alpha is the rounded mean; a fully transparent average leaves the pixel zero and avoids
      // dividing by zero below.
      const std::uint32_t a = (sum[3] + count / 2) / count;
      if (a == 0) {
        continue;
      }
      const auto straight = [&](std::uint32_t premultiplied) {
        // Undoes premultiplication with rounding: one source pixel of value 64 and alpha 128 gives
        // (64*255+64)/128 = 128; the min caps any rounding past 255.
        const std::uint32_t value = (premultiplied * 255 + (count * a) / 2) / (count * a);
        return std::min<std::uint32_t>(value, 255);
      };
      // Source bytes run B, G, R, A, so sum[2] is red and sum[0] is blue.
      out[static_cast<std::size_t>(y) * width + x] =
          IM_COL32(straight(sum[2]), straight(sum[1]), straight(sum[0]), a);
    }
  }
  return out;
}

}  // namespace

bool is_colour_bitmap_font(const std::string& bytes) {
  FreeType freetype;
  return freetype.open(bytes) && needs_this_path(freetype.face);
}

std::vector<ColourGlyph> render_colour_glyphs(const std::string& bytes,
                                              const std::vector<ImWchar>& characters, float em,
                                              float ascent) {
  std::vector<ColourGlyph> glyphs;
  FreeType freetype;
  if (em <= 0.0f || !freetype.open(bytes) || !needs_this_path(freetype.face)) {
    return glyphs;
  }
  FT_Face face = freetype.face;
  const int strike = best_strike(face, em);
  if (FT_Select_Size(face, strike) != 0) {
    return glyphs;
  }
  // y_ppem here is in whole pixels, so a 128-pixel strike drawn at em 32 gives scale 0.25.
  const float scale = em / (static_cast<float>(face->size->metrics.y_ppem));
  for (const ImWchar c : characters) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 is the missing glyph; FT_LOAD_COLOR with FT_LOAD_RENDER gives the strike's colour
    // bitmap.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    // shrink reads four bytes per pixel, so only non-empty BGRA bitmaps are taken.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || slot->bitmap.width == 0 ||
        slot->bitmap.rows == 0) {
      continue;
    }
    ColourGlyph glyph;
    glyph.character = c;
    // Sizes are at least one pixel, so shrink never divides by a zero target size.
    glyph.width = std::max(1, static_cast<int>(std::lround(slot->bitmap.width * scale)));
    glyph.height = std::max(1, static_cast<int>(std::lround(slot->bitmap.rows * scale)));
    // advance.x is in 26.6 fixed point, hence the division by 64 before scaling.
    glyph.advance = std::round(static_cast<float>(slot->advance.x) / 64.0f * scale);
    glyph.offset = ImVec2(std::round(static_cast<float>(slot->bitmap_left) * scale),
                          std::round(ascent - static_cast<float>(slot->bitmap_top) * scale));
    glyph.rgba = shrink(slot->bitmap, glyph.width, glyph.height);
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

// Rectangles are added before the atlas is built, so its packer gives each one a place; ids come
// back in the glyphs' order.
std::vector<int> reserve_colour_glyphs(ImFont* font, const std::vector<ColourGlyph>& glyphs) {
  std::vector<int> ids;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  for (const ColourGlyph& glyph : glyphs) {
    ids.push_back(atlas->AddCustomRectFontGlyph(font, glyph.character, glyph.width, glyph.height,
                                                glyph.advance, glyph.offset));
  }
  return ids;
}

void paint_colour_glyphs(ImFont* font, const std::vector<ColourGlyph>& glyphs,
                         const std::vector<int>& rect_ids) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Pixels can be written only after the build has packed the rectangles.
  if (glyphs.empty() || !atlas->IsBuilt()) {
    return;
  }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // The texture holds one 32-bit RGBA value per pixel, in the same IM_COL32 layout that shrink
  // produced.
  atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (pixels == nullptr) {
    return;
  }
  auto* texture = reinterpret_cast<unsigned int*>(pixels);
  for (std::size_t i = 0; i < glyphs.size() && i < rect_ids.size(); ++i) {
    const ColourGlyph& glyph = glyphs[i];
    const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(rect_ids[i]);
    // A rectangle the packer could not place has no spot in the texture to write to.
    if (!rect->IsPacked()) {
      continue;
    }
    for (int y = 0; y < glyph.height; ++y) {
      std::copy_n(glyph.rgba.data() + static_cast<std::size_t>(y) * glyph.width, glyph.width,
                  texture + static_cast<std::size_t>(rect->Y + y) * width + rect->X);
    }
    if (const ImFontGlyph* drawn = font->FindGlyphNoFallback(glyph.character)) {
      // Flagging the glyph as Colored makes the toolkit draw it in its own colours rather than
      // tinting it with the text colour.
      const_cast<ImFontGlyph*>(drawn)->Colored = 1;
    }
  }
}

}  // namespace velmora
