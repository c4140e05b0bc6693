/*
 * Checks that subset_font cuts a system font, found through find_fallback_fonts, down to the
 * requested characters. Both the original and the cut are parsed with stb_truetype. The test
 * compares font-wide scale and vertical metrics, then each requested glyph's advance, bearing, box
 * and outline, and checks that an unrequested character is gone. A second test feeds files and
 * face indices that are no usable face and expects errors that name the file.
 */
#include "ui/text/font_subset.hpp"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include "support/temp_dir.hpp"
#include "ui/text/font_fallback.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_whole_file;
using testing::TempDir;

// A system font chosen by fontconfig for the first character, as the program finds them.
FallbackFont system_font(const std::vector<ImWchar>& characters, const char* family) {
  const std::vector<FallbackFont> found = find_fallback_fonts(characters, "no such family", family);
  // An empty result returns a default FallbackFont, whose empty file the tests assert on, so a
  // machine without the font fails with a message.
  if (found.empty()) {
    return {};
  }
  return found.front();
}

struct Face {
  // stb_truetype keeps a pointer into bytes, so the string must outlive the Face. ready stays
  // false when the index is past the faces in the data (a negative offset) or the data does not
  // parse.
  explicit Face(const std::string& bytes, int index) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, index);
    ready = offset >= 0 && stbtt_InitFont(&info, data, offset) != 0;
  }
  stbtt_fontinfo info{};
  bool ready = false;
};

struct SubsetCase {
  const char* name;
  const char* family;
  std::vector<ImWchar> characters;  // ascending; the first decides the font
  ImWchar left_out;                 // a character the font has but was not asked for
  friend void PrintTo(const SubsetCase& c, std::ostream* os) { *os << c.name; }
};

class SubsetFont : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(SubsetFont, KeepsTheOutlinesAndMetricsOfWhatWasAskedForAndLittleElse) {
  const SubsetCase& c = GetParam();
  const FallbackFont font = system_font(c.characters, c.family);
  ASSERT_FALSE(font.file.empty()) << "no system font for " << c.name;
  const std::string whole = read_whole_file(font.file);
  const Face original(whole, font.face_index);
  ASSERT_TRUE(original.ready) << font.file;

  const Expected<std::string> cut = subset_font(font.file, font.face_index, c.characters);
  ASSERT_TRUE(cut) << cut.error().text;
  // The cut must be under a tenth of the original. For a 16 MB collection that means under 1.6 MB,
  // which rules out a result that is nearly the whole file.
  EXPECT_LT(cut->size() * 10, whole.size()) << font.file;
  const Face subset(*cut, 0);  // a font of its own, even when cut from a collection
  ASSERT_TRUE(subset.ready);

  // Equal scales for one em and for one pixel of height mean units per em and the
  // ascent-to-descent span carried over unchanged.
  EXPECT_FLOAT_EQ(stbtt_ScaleForMappingEmToPixels(&subset.info, 1.0f),
                  stbtt_ScaleForMappingEmToPixels(&original.info, 1.0f));
  EXPECT_FLOAT_EQ(stbtt_ScaleForPixelHeight(&subset.info, 1.0f),
                  stbtt_ScaleForPixelHeight(&original.info, 1.0f));
  int ascent[2], descent[2], gap[2];
  stbtt_GetFontVMetrics(&original.info, &ascent[0], &descent[0], &gap[0]);
  stbtt_GetFontVMetrics(&subset.info, &ascent[1], &descent[1], &gap[1]);
  EXPECT_EQ(ascent[1], ascent[0]);
  EXPECT_EQ(descent[1], descent[0]);
  EXPECT_EQ(gap[1], gap[0]);

  for (const ImWchar ch : c.characters) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << ch);
    // Glyph indices may be renumbered in the subset, so glyphs are matched through the character
    // map and compared by metrics and outline, not by index. Index 0 is stb_truetype's answer for
    // a missing character.
    const int before = stbtt_FindGlyphIndex(&original.info, ch);
    const int after = stbtt_FindGlyphIndex(&subset.info, ch);
    ASSERT_NE(before, 0);
    ASSERT_NE(after, 0);
    int advance[2], bearing[2];
    stbtt_GetGlyphHMetrics(&original.info, before, &advance[0], &bearing[0]);
    stbtt_GetGlyphHMetrics(&subset.info, after, &advance[1], &bearing[1]);
    EXPECT_EQ(advance[1], advance[0]);
    EXPECT_EQ(bearing[1], bearing[0]);
    int box[2][4];
    stbtt_GetGlyphBox(&original.info, before, &box[0][0], &box[0][1], &box[0][2], &box[0][3]);
    stbtt_GetGlyphBox(&subset.info, after, &box[1][0], &box[1][1], &box[1][2], &box[1][3]);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(box[1][k], box[0][k]);
    }
    stbtt_vertex* shape[2] = {nullptr, nullptr};
    const int count0 = stbtt_GetGlyphShape(&original.info, before, &shape[0]);
    const int count1 = stbtt_GetGlyphShape(&subset.info, after, &shape[1]);
    // Equal vertex counts let the loop below index both outlines with the same k.
    ASSERT_EQ(count1, count0);
    for (int k = 0; k < count0; ++k) {
      EXPECT_EQ(shape[1][k].type, shape[0][k].type);
      EXPECT_EQ(shape[1][k].x, shape[0][k].x);
      EXPECT_EQ(shape[1][k].y, shape[0][k].y);
      EXPECT_EQ(shape[1][k].cx, shape[0][k].cx);
      EXPECT_EQ(shape[1][k].cy, shape[0][k].cy);
    }
    // Both outlines were allocated by stb_truetype for this character and are released before the
    // next one.
    stbtt_FreeShape(&original.info, shape[0]);
    stbtt_FreeShape(&subset.info, shape[1]);
  }
  // The left-out character must exist in the original, so its absence from the subset shows the
  // cut dropped it rather than the font never having it.
  EXPECT_NE(stbtt_FindGlyphIndex(&original.info, c.left_out), 0);
  EXPECT_EQ(stbtt_FindGlyphIndex(&subset.info, c.left_out), 0);
}

// Each case's name becomes the test name through the naming lambda, and PrintTo shows the same
// name in failure output.
INSTANTIATE_TEST_SUITE_P(
    SystemFonts, SubsetFont,
    ::testing::Values(
        // Noto Sans CJK: CFF outlines in a collection of faces.
        SubsetCase{
            "cjk_collection", "sans-serif", {0x4EAC, 0x5317, 0x591C, 0x6771, 0x6D77}, 0x96E8},
        SubsetCase{"cjk_kana", "sans-serif", {0x3042, 0x304C, 0x3068, 0x3088}, 0x304A},
        // DejaVu Sans: TrueType outlines in a file of one face.
        SubsetCase{"truetype", "DejaVu Sans", {'A', 'g', 0x00E9, 0x0416}, 'Z'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubsetFont, RefusesWhatIsNoUsableFace) {
  TempDir temp;
  const FallbackFont cjk = system_font({0x591C}, "sans-serif");
  const FallbackFont dejavu = system_font({'A'}, "DejaVu Sans");
  ASSERT_FALSE(cjk.file.empty());
  ASSERT_FALSE(dejavu.file.empty());
  struct Refusal {
    const char* name;
    fs::path file;
    int face_index;
  };
  // Every entry must be refused. Face indices -1, 4096 and 1 ask for faces the collection or the
  // single-face file does not hold.
  const Refusal refusals[] = {
      {"missing file", temp.path() / "missing.ttf", 0},
      {"folder", temp.make_dir("fonts.ttc"), 0},
      {"empty file", temp.write("empty.ttf", ""), 0},
      {"not a font", temp.write("notes.ttf", "These are not the glyphs you are looking for.\n"), 0},
      {"cut-off font", temp.write("cut.ttf", read_whole_file(dejavu.file).substr(0, 12)), 0},
      {"face past the collection", cjk.file, 4096},
      {"negative face", cjk.file, -1},
      {"second face of a single font", dejavu.file, 1},
  };
  for (const Refusal& r : refusals) {
    const Expected<std::string> cut = subset_font(r.file, r.face_index, {0x591C, 'A'});
    EXPECT_FALSE(cut) << r.name;
    // Guarded by !cut so error() is read only when there is one; the message must contain the file
    // name, e.g. "missing.ttf".
    if (!cut) {
      EXPECT_NE(cut.error().text.find(r.file.filename().string()), std::string::npos)
          << r.name << ": " << cut.error().text;
    }
  }
  // A missing file is told apart from the other refusals by its kind, NotFound.
  EXPECT_EQ(subset_font(temp.path() / "missing.ttf", 0, {'A'}).error().kind, ErrorKind::NotFound);
}

}  // namespace
}  // namespace velmora
