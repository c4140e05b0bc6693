/*
 * Tests wrap_text_lines, the WrappedTextLayout cache and the drawing of the third-party notices.
 * WrapTextLinesTest measures widths in advances of the monospace font, so each case gives its
 * width as a count of characters and expects a byte range [begin, end) for each line. The notices
 * test checks at several widths that the lines cover the text in order, with only blanks and line
 * feeds left between them. The drawing tests run real frames through the harness, read the
 * window's draw list, and take text-coloured vertices as glyph corners to check the right edge and
 * that only lines in view are drawn.
 */
#include "ui/text/wrapped_text.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/imgui_harness.hpp"
#include "ui/panels/license_text.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {

// GoogleTest picks this up to print a TextLine in failure messages, as its half-open byte range.
void PrintTo(const TextLine& line, std::ostream* out) {
  *out << "[" << line.begin << ", " << line.end << ")";
}

namespace {

using ::testing::ElementsAreArray;
using testing::ImGuiHarness;

// The monospace style: every character of these cases has the same advance.
class WrapTextLinesTest : public ::testing::Test {
 protected:
  const ImFont& font() const { return *text_styles().mono; }
  float size() const { return font().FontSize; }
  // The width of one "x" is the per-character advance that the cases scale into a pixel width.
  float advance() const { return font().CalcTextSizeA(size(), FLT_MAX, 0.0f, "x").x; }
  float width_of(std::string_view text) const {
    return font().CalcTextSizeA(size(), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  }

  ImGuiHarness harness_;
};

struct WrapCase {
  const char* name;
  std::string text;
  float columns;  // the width in character advances
  std::vector<TextLine> lines;
};

TEST_F(WrapTextLinesTest, BreaksWhereTheToolkitWraps) {
  const WrapCase cases[] = {
      {"empty text", "", 10.0f, {}},
      {"one short line", "abc", 10.0f, {{0, 3}}},
      {"a final line feed adds no line", "abc\n", 10.0f, {{0, 3}}},
      {"an empty line keeps its place", "a\n\nb", 10.0f, {{0, 1}, {2, 2}, {3, 4}}},
      {"between words", "aaa bbb ccc", 7.5f, {{0, 7}, {8, 11}}},
      {"the blanks of a break are not drawn", "aaa   bbb", 4.5f, {{0, 3}, {6, 9}}},
      {"after punctuation", "aaa,bbb", 5.5f, {{0, 4}, {4, 7}}},
      {"inside a word wider than a line", "abcdefghij", 4.5f, {{0, 4}, {4, 8}, {8, 10}}},
      {"one character when none fits", "ab", 0.5f, {{0, 1}, {1, 2}}},
      {"one whole UTF-8 character when none fits", "\xc3\xa9\xc3\xa9", 0.5f, {{0, 2}, {2, 4}}},
      {"line feeds end lines that fit", "aa\nbb cc", 10.0f, {{0, 2}, {3, 8}}},
      {"blanks at a line's end are not drawn", "ab  \ncd", 10.0f, {{0, 2}, {5, 7}}},
  };
  for (const WrapCase& c : cases) {
    // A fractional column count puts the limit between two character counts: at 7.5 advances "aaa
    // bbb" (7) fits and "aaa bbb c" (9) does not, so "between words" breaks after byte 7, skips
    // the blank at 7 and resumes at 8. Likewise the two-byte "é" at 0.5 gives lines of two bytes,
    // never a split character.
    EXPECT_THAT(wrap_text_lines(c.text, font(), size(), c.columns * advance()),
                ElementsAreArray(c.lines))
        << c.name;
  }
}

TEST_F(WrapTextLinesTest, NoticesFitTheWidthAndEveryCharacterIsOnExactlyOneLine) {
  const std::string_view text = third_party_notices_text();
  for (const float width : {120.0f, 480.0f, 800.0f}) {
    const std::vector<TextLine> lines = wrap_text_lines(text, font(), size(), width);
    ASSERT_FALSE(lines.empty());
    std::size_t at = 0;
    std::size_t feeds = 0;
    std::size_t too_wide = 0;
    for (const TextLine& line : lines) {
      // Lines must come in order without overlapping; `at` is where the previous line ended.
      ASSERT_LE(at, line.begin);
      ASSERT_LE(line.begin, line.end);
      // What lies between two lines is not drawn, so it may only be blanks and a line feed.
      const std::string_view gap = text.substr(at, line.begin - at);
      ASSERT_EQ(gap.find_first_not_of(" \t\n"), std::string_view::npos) << "at byte " << at;
      // Line feeds are counted only in the gaps and the tail, so the total can match the text's
      // count only if no drawn line contains one.
      feeds += static_cast<std::size_t>(std::count(gap.begin(), gap.end(), '\n'));
      const std::string_view drawn = text.substr(line.begin, line.end - line.begin);
      // Only a line holding a single character may be wider than the width.
      if (width_of(drawn) > width && drawn.size() > 4) {
        ++too_wide;
      }
      at = line.end;
    }
    const std::string_view rest = text.substr(at);
    // Bytes after the last line are not drawn either, so they too may hold only blanks and line
    // feeds.
    EXPECT_EQ(rest.find_first_not_of(" \t\n"), std::string_view::npos);
    feeds += static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
    EXPECT_EQ(feeds, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    EXPECT_EQ(too_wide, 0u) << "width " << width;
    // At these widths some line must have wrapped, leaving more lines than line feeds.
    EXPECT_GT(lines.size(), feeds) << "nothing wrapped at width " << width;
  }
}

TEST_F(WrapTextLinesTest, LayoutIsKeptUntilTheWidthOrTheFontChanges) {
  const std::string text = "one two three four five six seven";
  WrappedTextLayout layout;
  const float narrow = 6.5f * advance();
  // The pointer of the first result is kept so the repeated call can show the stored lines were
  // returned without being rebuilt.
  const TextLine* first = layout.lines(text, font(), size(), narrow).data();
  EXPECT_EQ(layout.lines(text, font(), size(), narrow).data(), first);
  // Each later call changes one input (width, font size, font, then text) and must give what a
  // fresh wrap_text_lines gives.
  const std::span<const TextLine> wide = layout.lines(text, font(), size(), 100.0f * advance());
  EXPECT_THAT(std::vector<TextLine>(wide.begin(), wide.end()),
              ElementsAreArray(wrap_text_lines(text, font(), size(), 100.0f * advance())));
  const std::span<const TextLine> small = layout.lines(text, font(), size() / 2.0f, narrow);
  EXPECT_THAT(std::vector<TextLine>(small.begin(), small.end()),
              ElementsAreArray(wrap_text_lines(text, font(), size() / 2.0f, narrow)));
  const ImFont& body = *text_styles().body;
  const std::span<const TextLine> other_font = layout.lines(text, body, size(), narrow);
  EXPECT_THAT(std::vector<TextLine>(other_font.begin(), other_font.end()),
              ElementsAreArray(wrap_text_lines(text, body, size(), narrow)));
  const std::string other = "other text here";
  const std::span<const TextLine> changed = layout.lines(other, font(), size(), narrow);
  EXPECT_THAT(std::vector<TextLine>(changed.begin(), changed.end()),
              ElementsAreArray(wrap_text_lines(other, font(), size(), narrow)));
}

// ---- Drawing the notices in a real frame ------------------------------------------------

class NoticesDrawingTest : public ::testing::Test {
 protected:
  // The notices in a window of the given width, scrolled to `scroll`.
  void frame(float width, float scroll = 0.0f) {
    // SetNextWindowScroll applies the scroll for this frame, so each frame starts at the requested
    // offset.
    harness_.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
      ImGui::SetNextWindowSize(ImVec2(width, 500.0f));
      ImGui::SetNextWindowScroll(ImVec2(0.0f, scroll));
      ImGui::Begin("Notices");
      third_party_licenses_ui(layout_);
      // The window pointer is kept past End so the tests can read its draw list and rectangles
      // after the frame.
      window_ = ImGui::GetCurrentWindow();
      ImGui::End();
    });
  }

  // The glyphs of the last frame's notices window, as the corners of their quads.
  std::vector<ImVec2> text_vertices() const {
    std::vector<ImVec2> found;
    // Only vertices in the text colour are kept; at text_vertices' call they give the glyph quads'
    // corners.
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    for (const ImDrawVert& vertex : window_->DrawList->VtxBuffer) {
      if (vertex.col == text) {
        found.push_back(vertex.pos);
      }
    }
    return found;
  }

  ImGuiHarness harness_;
  WrappedTextLayout layout_;
  ImGuiWindow* window_ = nullptr;
};

TEST_F(NoticesDrawingTest, NoGlyphRunsPastTheAvailableWidth) {
  for (const float width : {300.0f, 520.0f}) {
    frame(width);
    frame(width);  // the scrollbar, once it shows, narrows the text
    // The right edge of the content region, read after the second frame, is the limit every glyph
    // corner must stay within, allowing one pixel beyond it.
    const float right = window_->ContentRegionRect.Max.x;
    const std::vector<ImVec2> glyphs = text_vertices();
    ASSERT_GT(glyphs.size(), 1000u) << "width " << width;
    const float widest = std::max_element(glyphs.begin(), glyphs.end(), [](ImVec2 a, ImVec2 b) {
                           return a.x < b.x;
                         })->x;
    EXPECT_LE(widest, right + 1.0f) << "width " << width;
  }
}

TEST_F(NoticesDrawingTest, OnlyTheLinesInViewAreDrawnWhereverTheTextIsScrolled) {
  frame(520.0f);
  frame(520.0f);
  // The full height of the laid-out notices; scrolling to half of it and to all of it checks the
  // middle and the end.
  const float content = window_->ContentSize.y;
  const std::size_t at_top = text_vertices().size();
  for (const float scroll : {content * 0.5f, content}) {
    frame(520.0f, scroll);
    const std::vector<ImVec2> glyphs = text_vertices();
    ASSERT_FALSE(glyphs.empty()) << "nothing drawn at scroll " << scroll;
    for (const ImVec2& glyph : glyphs) {
      // A line partly in view is drawn whole, so a glyph may reach up to one line height beyond
      // the clip rectangle.
      EXPECT_GE(glyph.y, window_->ClipRect.Min.y - ImGui::GetTextLineHeight());
      EXPECT_LE(glyph.y, window_->ClipRect.Max.y + ImGui::GetTextLineHeight());
    }
    // A view's worth of glyphs, not the whole text's.
    EXPECT_LT(glyphs.size(), at_top * 3);
  }
}

}  // namespace
}  // namespace velmora
