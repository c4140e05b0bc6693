#include "ui/text/glyph_atlas.hpp"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui_internal.h>
#include <stb_truetype.h>

#include "playlists/utf8.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/text/bidi_text.hpp"
#include "ui/text/colour_glyphs.hpp"
#include "ui/text/font_fallback.hpp"
#include "ui/text/font_subset.hpp"

namespace velmora {
namespace {

// What the program's own texts need, and what names on the headphones most often hold.
// DejaVu Sans draws nearly all of these; the few it lacks (some currency signs among them)
// are asked for when a text holds them, like anything else.
constexpr ImWchar kNameRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 Supplement
    0x0100, 0x024F,  // Latin Extended-A and -B
    0x0370, 0x03FF,  // Greek
    0x0400, 0x04FF,  // Cyrillic
    0x2000, 0x206F,  // General Punctuation: "…", "•", dashes and quotes
    0x20A0, 0x20C0,  // Currency symbols
    0xFFFD, 0xFFFD,  // drawn for undecodable names and characters no font has
    0,
};
// Fonts without a glyph use (the small and heading styles) only show the program's own texts.
constexpr ImWchar kOwnTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0xFFFD, 0xFFFD, 0,
};
// The notices name people and projects in many scripts; DejaVu Sans Mono has most of these
// blocks.
constexpr ImWchar kMonospaceRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x02AF,  // Latin-1, Latin Extended-A and -B, IPA
    0x0370, 0x03FF, 0x0400, 0x04FF,  // Greek, Cyrillic
    0x0600, 0x06FF, 0x10A0, 0x10FF,  // Arabic, Georgian
    0x1E00, 0x1EFF, 0x2000, 0x206F,  // Latin Extended Additional, General Punctuation
    0xFFFD, 0xFFFD, 0,
};

constexpr ImWchar kNoRanges[] = {0};

struct EmbeddedFont {
  const unsigned char* begin;
  const unsigned char* end;
};

// Characters that texts asked for and the embedded font does not draw, and the system fonts
// that draw them, each cut down to those characters: the toolkit copies a font's
// bytes for every style it is merged into, and a CJK font is some 20 MB. The atlas keeps
// pointers to the ranges until it is rebuilt.
struct GlyphGroup {
  GlyphGroup(const ImWchar* base_ranges, const char* own, const char* generic)
      : base(base_ranges), family(own), generic_family(generic) {}
  const ImWchar* base;
  const char* family;
  const char* generic_family;
  stbtt_fontinfo own_font{};  // the embedded font, for what it can draw itself
  bool own_font_ready = false;
  std::set<ImWchar> asked;
  std::vector<ImWchar> ranges;
  std::vector<FallbackFont> fallbacks;
  std::vector<std::vector<ImWchar>> fallback_ranges;
  std::vector<std::string> fallback_subsets;  // one font of its own for each fallback
  std::vector<bool> fallback_colour;          // a colour bitmap font, drawn as colour glyphs
};

// Colour glyphs reserved in the atlas for one font, painted once it is built.
struct ColourGlyphSet {
  ImFont* font = nullptr;
  std::vector<ColourGlyph> glyphs;
  std::vector<int> rect_ids;
};

struct AtlasState {
  std::vector<AtlasFont> fonts;
  GlyphGroup names{kNameRanges, "DejaVu Sans", "sans-serif"};  // body and strong text
  GlyphGroup monospace{kMonospaceRanges, "DejaVu Sans Mono", "monospace"};
  std::vector<ColourGlyphSet> colour;
  bool pending = false;
};

AtlasState state;

GlyphGroup& group_of(GlyphUse use) {
  return use == GlyphUse::Monospace ? state.monospace : state.names;
}

EmbeddedFont embedded(BuiltInFont face) {
  switch (face) {
    case BuiltInFont::SansBold:
      return {velmora_font_sans_bold, velmora_font_sans_bold_end};
    case BuiltInFont::Mono:
      return {velmora_font_mono, velmora_font_mono_end};
    case BuiltInFont::Sans:
      break;
  }
  return {velmora_font_sans, velmora_font_sans_end};
}

bool in_ranges(const ImWchar* ranges, unsigned int c) {
  for (; ranges[0] != 0; ranges += 2) {
    if (c >= ranges[0] && c <= ranges[1]) {
      return true;
    }
  }
  return false;
}

std::vector<ImWchar> ranges_with(const ImWchar* base, const std::vector<ImWchar>& characters) {
  std::vector<ImWchar> ranges;
  for (; base[0] != 0; base += 2) {
    ranges.push_back(base[0]);
    ranges.push_back(base[1]);
  }
  // characters is ascending, so runs of neighbours become one range each.
  for (std::size_t i = 0; i < characters.size();) {
    std::size_t j = i;
    while (j + 1 < characters.size() && characters[j + 1] == characters[j] + 1) {
      ++j;
    }
    ranges.push_back(characters[i]);
    ranges.push_back(characters[j]);
    i = j + 1;
  }
  ranges.push_back(0);
  return ranges;
}

ImFont* add_embedded(const EmbeddedFont& font, float pixel_size, const ImWchar* ranges) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(font.begin),
                                                    static_cast<int>(font.end - font.begin),
                                                    pixel_size, &config, ranges);
}

// How many times its em square a font's line height is. The toolkit sizes fonts by line
// height, which in CJK fonts holds much more than the letters, so merged fonts are sized to
// DejaVu's em square instead and both scripts look the same size.
float line_height_per_em(const unsigned char* data, int face_index) {
  stbtt_fontinfo info;
  const int offset = stbtt_GetFontOffsetForIndex(data, face_index);
  if (offset < 0 || !stbtt_InitFont(&info, data, offset)) {
    return 0.0f;
  }
  return stbtt_ScaleForMappingEmToPixels(&info, 1.0f) / stbtt_ScaleForPixelHeight(&info, 1.0f);
}

// Where the baseline of the embedded font lies below the line's top, in pixels.
float ascent_pixels(const unsigned char* data, float pixel_height) {
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    return 0.0f;
  }
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  return std::round(static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, pixel_height));
}

// Adds the group's fallback fonts into `font`, the font added just before.
void merge_fallbacks(const GlyphGroup& group, const EmbeddedFont& own, float pixel_size,
                     ImFont* font) {
  const float em = pixel_size / line_height_per_em(own.begin, 0);
  for (std::size_t i = 0; i < group.fallbacks.size(); ++i) {
    const std::string& bytes = group.fallback_subsets[i];
    if (bytes.empty()) {
      continue;  // the font could not be cut down
    }
    if (group.fallback_colour[i]) {
      ColourGlyphSet set;
      set.font = font;
      set.glyphs = render_colour_glyphs(bytes, group.fallbacks[i].characters, em,
                                        ascent_pixels(own.begin, pixel_size));
      set.rect_ids = reserve_colour_glyphs(font, set.glyphs);
      state.colour.push_back(std::move(set));
      continue;
    }
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = true;
    const float ratio =
        line_height_per_em(reinterpret_cast<const unsigned char*>(bytes.data()), config.FontNo);
    if (ratio <= 0.0f) {
      continue;  // not a font the atlas builder can read
    }
    ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), em * ratio, &config,
                                               group.fallback_ranges[i].data());
  }
}

void add_fonts(bool with_fallbacks) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  state.colour.clear();
  io.FontDefault = nullptr;
  for (const AtlasFont& font : state.fonts) {
    const EmbeddedFont face = embedded(font.face);
    const GlyphGroup* group = font.use ? &group_of(*font.use) : nullptr;
    ImFont* added =
        add_embedded(face, font.pixel_size, group ? group->ranges.data() : kOwnTextRanges);
    if (group != nullptr && with_fallbacks) {
      merge_fallbacks(*group, face, font.pixel_size, added);
    }
    if (font.built != nullptr) {
      *font.built = added;
    }
    if (io.FontDefault == nullptr) {
      io.FontDefault = added;
    }
  }
}

bool same_font(const FallbackFont& a, const FallbackFont& b) {
  return a.file == b.file && a.face_index == b.face_index && a.characters == b.characters;
}

void prepare(GlyphGroup& group) {
  const std::vector<ImWchar> asked(group.asked.begin(), group.asked.end());
  group.ranges = ranges_with(group.base, asked);
  std::vector<FallbackFont> previous = std::move(group.fallbacks);
  std::vector<std::string> previous_subsets = std::move(group.fallback_subsets);
  group.fallbacks = find_fallback_fonts(asked, group.family, group.generic_family);
  group.fallback_ranges.clear();
  group.fallback_subsets.clear();
  group.fallback_colour.clear();
  for (const FallbackFont& font : group.fallbacks) {
    group.fallback_ranges.push_back(ranges_with(kNoRanges, font.characters));
    // A font chosen for the same characters as before needs no new cut.
    std::string subset;
    for (std::size_t i = 0; i < previous.size(); ++i) {
      if (same_font(previous[i], font)) {
        subset = std::move(previous_subsets[i]);
        break;
      }
    }
    if (subset.empty()) {
      if (auto cut = subset_font(font.file, font.face_index, font.characters)) {
        subset = std::move(cut.value());
      }
    }
    group.fallback_colour.push_back(is_colour_bitmap_font(subset));
    group.fallback_subsets.push_back(std::move(subset));
  }
}

void read_own_font(GlyphGroup& group, const unsigned char* data) {
  group.own_font_ready = stbtt_InitFont(&group.own_font, data, 0) != 0;
}

// The built-in ranges are already in the atlas, but only where the embedded font has the
// character; any other character is asked for, so a system font can fill in.
bool already_drawn(const GlyphGroup& group, unsigned int c) {
  return in_ranges(group.base, c) && group.own_font_ready &&
         stbtt_FindGlyphIndex(&group.own_font, static_cast<int>(c)) != 0;
}

// Where the toolkit goes on when it draws bytes that are no character: past as many as the
// first one announces, but no more than the bytes other than NUL among the next four. Noting
// from the same places notes what it will draw.
std::size_t toolkit_skip(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t announced = 1;
  if (lead >= 0xC0 && lead < 0xF8) {
    announced = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  std::size_t present = 0;
  for (std::size_t i = 0; i < 4 && i < rest.size(); ++i) {
    present += rest[i] != '\0' ? 1 : 0;
  }
  return present < announced ? present : announced;
}

void note_glyphs(GlyphGroup& group, std::string_view utf8) {
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const Utf8Char read = decode_utf8(rest, 0);
    const bool valid = read.status == Utf8Status::Valid;
    const unsigned int c = valid ? read.code_point : 0xFFFD;
    p += valid ? read.length : toolkit_skip(rest);
    if (already_drawn(group, c)) {
      continue;
    }
    if (group.asked.insert(static_cast<ImWchar>(c)).second) {
      state.pending = true;
    }
  }
}

}  // namespace

void start_glyph_atlas(std::vector<AtlasFont> fonts) {
  state = AtlasState{};
  state.fonts = std::move(fonts);
  // A texture just as tall as the glyphs need: the next power of two is up to twice the
  // pixels to convert and upload, for nothing.
  ImGui::GetIO().Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  read_own_font(state.names, velmora_font_sans);
  read_own_font(state.monospace, velmora_font_mono);
  prepare(state.names);
  prepare(state.monospace);
  add_fonts(false);
}

void want_glyphs(std::string_view utf8, GlyphUse use) {
  GlyphGroup& group = group_of(use);
  note_glyphs(group, utf8);
  // Names are drawn in visual order, where Arabic letters are their joined forms.
  const std::string_view visual = visual_text(utf8);
  if (visual.data() != utf8.data()) {
    note_glyphs(group, visual);
  }
}

bool fonts_need_rebuild() {
  return state.pending;
}

void rebuild_fonts() {
  state.pending = false;
  prepare(state.names);
  prepare(state.monospace);
  add_fonts(true);
  // A system font that the atlas builder cannot read must not cost the window its text.
  if (!ImGui::GetIO().Fonts->Build()) {
    add_fonts(false);
    ImGui::GetIO().Fonts->Build();
  }
  for (const ColourGlyphSet& set : state.colour) {
    paint_colour_glyphs(set.font, set.glyphs, set.rect_ids);
  }
}

}  // namespace velmora
