/*
 * Recovers the text an ImGui frame drew by matching each quad's texture corners against the
 * visible glyphs in the font atlas. drawn_texts walks the commands of a draw list and picks out
 * quads whose UVs name a glyph. It feeds them to RunReader, which joins glyphs sharing font,
 * colour and baseline into runs and puts back the spaces implied by the gaps between them.
 * texts_of and find_text then query the collected runs.
 */
#include "support/drawn_text.hpp"

#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

namespace velmora::testing {
namespace {

// The owning font is kept because runs are compared by font and the font's space width measures
// gaps.
struct AtlasGlyph {
  const ImFont* font;
  const ImFontGlyph* glyph;
};

// Every glyph has a rectangle of its own in the atlas, so its texture corners name it.
using GlyphKey = std::tuple<float, float, float, float>;

// Rebuilt from the current atlas on every drawn_texts call. If two glyphs ever shared corners,
// emplace would keep the first.
std::map<GlyphKey, AtlasGlyph> atlas_glyphs() {
  std::map<GlyphKey, AtlasGlyph> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) {
        glyphs.emplace(GlyphKey{glyph.U0, glyph.V0, glyph.U1, glyph.V1}, AtlasGlyph{font, &glyph});
      }
    }
  }
  return glyphs;
}

// Gaps of this many spaces or fewer are read as spaces; a wider one starts a new run.
constexpr int kMostSpaces = 4;
// Tolerance for comparing baselines and gaps, absorbing float rounding in scaled positions.
constexpr float kSlack = 0.05f;

// Builds DrawnText runs into out_ from consecutive glyph quads. The destructor closes the last
// run, so a run never outlives the reader's scope.
class RunReader {
 public:
  explicit RunReader(std::vector<DrawnText>& out) : out_(out) {}
  ~RunReader() { end_run(); }
  RunReader(const RunReader&) = delete;
  RunReader& operator=(const RunReader&) = delete;

  // One glyph quad, its corners as the font painted them.
  void glyph(const AtlasGlyph& seen, const ImDrawVert& top_left, const ImDrawVert& bottom_right) {
    const ImFontGlyph& g = *seen.glyph;
    // Dividing the drawn width by the glyph's width in the font gives the scale, and removing the
    // scaled offsets gives the pen. A glyph with X0 1 and X1 9 drawn from x 102 to 118 has scale 2
    // and its pen at 100.
    const float scale = (bottom_right.pos.x - top_left.pos.x) / (g.X1 - g.X0);
    const float pen_x = top_left.pos.x - g.X0 * scale;
    const float pen_y = top_left.pos.y - g.Y0 * scale;
    if (!continues(seen.font, top_left.col, pen_x, pen_y, scale)) {
      end_run();
      // A new run starts with empty text and the glyph's rectangle; the glyph's character is then
      // appended below like any other.
      run_ = DrawnText{{}, top_left.col, seen.font, ImRect(top_left.pos, bottom_right.pos)};
      in_run_ = true;
      pen_y_ = pen_y;
    }
    char utf8[5];
    // The buffer has room for a four-byte character and its terminator.
    run_.text += ImTextCharToUtf8(utf8, g.Codepoint);
    run_.rect.Add(ImRect(top_left.pos, bottom_right.pos));
    // Where the next pen would stand if nothing came between; continues measures gaps from here.
    next_x_ = pen_x + g.AdvanceX * scale;
  }

  void end_run() {
    if (in_run_) {
      out_.push_back(std::move(run_));
      in_run_ = false;
    }
  }

 private:
  // Whether a glyph whose pen stood at (pen_x, pen_y) goes on the current run, and if so,
  // puts back the spaces before it.
  bool continues(const ImFont* font, ImU32 colour, float pen_x, float pen_y, float scale) {
    // A change of font, colour or baseline ends the run.
    if (!in_run_ || run_.font != font || run_.colour != colour ||
        std::fabs(pen_y - pen_y_) > kSlack) {
      return false;
    }
    const float gap = pen_x - next_x_;
    const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
    const float space_width = space != nullptr ? space->AdvanceX * scale : 0.0f;
    // The gap is rounded to whole spaces. With a space width of 6, a gap of 12.02 gives 2 spaces.
    // A gap of 9 also rounds to 2, but it is 3 away from 12, which fails the slack check. Without
    // a space glyph, the gap must be within kSlack of zero.
    const int spaces = space_width > 0.0f ? static_cast<int>(std::lround(gap / space_width)) : 0;
    // Negative gaps, from glyphs drawn back or overlapping, and gaps wider than kMostSpaces spaces
    // start a new run.
    if (spaces < 0 || spaces > kMostSpaces || std::fabs(gap - spaces * space_width) > kSlack) {
      return false;
    }
    run_.text.append(static_cast<std::size_t>(spaces), ' ');
    return true;
  }

  std::vector<DrawnText>& out_;
  DrawnText run_;
  bool in_run_ = false;
  float pen_y_ = 0.0f;
  float next_x_ = 0.0f;
};

bool same_uv(const ImDrawVert& vertex, float u, float v) {
  return vertex.uv.x == u && vertex.uv.y == v;
}

}  // namespace

std::vector<DrawnText> drawn_texts(const ImDrawList& list) {
  const std::map<GlyphKey, AtlasGlyph> glyphs = atlas_glyphs();
  std::vector<DrawnText> out;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    // Callback commands carry no vertices to read.
    if (cmd.UserCallback != nullptr) {
      continue;
    }
    // One reader for each command, so a run never spans two commands; its destructor flushes the
    // last run as each iteration ends.
    RunReader reader(out);
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    // Indices count from the command's vertex offset.
    const auto vertex = [&](unsigned e) -> const ImDrawVert& {
      return list.VtxBuffer[static_cast<int>(idx[e] + cmd.VtxOffset)];
    };
    unsigned e = 0;
    // Elements are read as triangles. Anything that is not a glyph quad is skipped three at a time
    // and ends the current run.
    while (e + 2 < cmd.ElemCount) {
      // A glyph is a quad of two triangles (0 1 2) (0 2 3) with the atlas corners at its own.
      const bool quad = e + 5 < cmd.ElemCount && idx[e + 1] == idx[e] + 1 &&
                        idx[e + 2] == idx[e] + 2 && idx[e + 3] == idx[e] &&
                        idx[e + 4] == idx[e] + 2 && idx[e + 5] == idx[e] + 3;
      const AtlasGlyph* seen = nullptr;
      if (quad) {
        const ImDrawVert& a = vertex(e);
        const ImDrawVert& c = vertex(e + 2);
        const auto found = glyphs.find(GlyphKey{a.uv.x, a.uv.y, c.uv.x, c.uv.y});
        // The other two corners must carry the crossed UV pairs as well, so a shape whose diagonal
        // only happens to match a glyph's corners is not taken for it.
        if (found != glyphs.end() && same_uv(vertex(e + 1), c.uv.x, a.uv.y) &&
            same_uv(vertex(e + 5), a.uv.x, c.uv.y)) {
          seen = &found->second;
        }
      }
      if (seen == nullptr) {
        reader.end_run();
        e += 3;
        continue;
      }
      reader.glyph(*seen, vertex(e), vertex(e + 2));
      e += 6;
    }
  }
  return out;
}

// Lists are read separately and in order, so no run spans two lists.
std::vector<DrawnText> drawn_texts(const ImDrawData& data) {
  std::vector<DrawnText> out;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    std::vector<DrawnText> texts = drawn_texts(*data.CmdLists[i]);
    out.insert(out.end(), std::make_move_iterator(texts.begin()),
               std::make_move_iterator(texts.end()));
  }
  return out;
}

std::vector<std::string> texts_of(const std::vector<DrawnText>& drawn) {
  std::vector<std::string> texts;
  texts.reserve(drawn.size());
  for (const DrawnText& text : drawn) {
    texts.push_back(text.text);
  }
  return texts;
}

// Returns the first run whose text matches exactly, or nullptr. The pointer stays valid only while
// drawn is unchanged.
const DrawnText* find_text(const std::vector<DrawnText>& drawn, std::string_view text) {
  for (const DrawnText& candidate : drawn) {
    if (candidate.text == text) {
      return &candidate;
    }
  }
  return nullptr;
}

}  // namespace velmora::testing
