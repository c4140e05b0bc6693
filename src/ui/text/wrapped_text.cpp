/*
 * Breaks a text into lines that fit a width by using the toolkit's word-wrap search, then draws
 * only the lines inside the window's clip rectangle. wrap_text_lines returns byte offsets into the
 * text, not copies. WrappedTextLayout caches those offsets, keyed on the text's address and size,
 * the font, its glyph count, the size and the width. wrapped_text_ui reserves the height of the
 * whole block before it draws the visible rows.
 */
#include "ui/text/wrapped_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui_internal.h>

namespace velmora {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The length of the UTF-8 character that starts at `s`, at least 1 and never past `end`.
std::size_t character_length(const char* s, const char* end) {
  unsigned int c = 0;
  const int length = ImTextCharFromUtf8(&c, s, end);
  return static_cast<std::size_t>(std::max(length, 1));
}

}  // namespace

std::vector<TextLine> wrap_text_lines(std::string_view text, const ImFont& font, float size,
                                      float width) {
  std::vector<TextLine> lines;
  const char* const base = text.data();
  const char* const text_end = base + text.size();
  // Widths are measured at the font's own size and then scaled. A 15 px font drawn at 30 px gives
  // a scale of 2. A zero font size keeps the scale at 1 and avoids dividing by zero.
  const float scale = font.FontSize > 0.0f ? size / font.FontSize : 1.0f;
  const char* s = base;
  while (s < text_end) {
    // The toolkit's wrap search runs on over line feeds, so each paragraph is handed over on
    // its own: that keeps the search within one line of the text.
    const char* feed = static_cast<const char*>(std::memchr(s, '\n', text_end - s));
    const char* const paragraph_end = feed != nullptr ? feed : text_end;
    do {
      const char* eol = font.CalcWordWrapPositionA(scale, s, paragraph_end, width);
      // When not even one character fits, the search returns its start. Taking one whole character
      // forces progress, so the loop cannot stall.
      if (eol == s && s < paragraph_end) {
        eol = s + character_length(s, paragraph_end);
      }
      const char* drawn_end = eol;
      // Trailing blanks are left out of the drawn range, but they still come before the next
      // line's start.
      while (drawn_end > s && is_blank(drawn_end[-1])) {
        --drawn_end;
      }
      lines.push_back(
          TextLine{static_cast<std::size_t>(s - base), static_cast<std::size_t>(drawn_end - base)});
      s = eol;
      // As the toolkit does, a wrapped line does not start with the blanks it broke at.
      while (s < paragraph_end && is_blank(*s)) {
        ++s;
      }
    } while (s < paragraph_end);
    // Steps past the line feed. A text that ends in a feed gives no empty last line, because the
    // outer loop stops at text_end.
    s = paragraph_end + (feed != nullptr ? 1 : 0);
  }
  return lines;
}

std::span<const TextLine> WrappedTextLayout::lines(std::string_view text, const ImFont& font,
                                                   float size, float width) {
  if (text.data() != text_ || text.size() != text_size_ || &font != font_ ||
      font.Glyphs.Size != glyph_count_ || size != size_ || width != width_) {
    lines_ = wrap_text_lines(text, font, size, width);
    text_ = text.data();
    text_size_ = text.size();
    font_ = &font;
    glyph_count_ = font.Glyphs.Size;
    size_ = size;
    width_ = width;
  }
  return lines_;
}

void wrapped_text_ui(std::string_view text, WrappedTextLayout& layout) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) {
    return;
  }
  const ImVec2 at = window->DC.CursorPos;
  const float width = std::max(ImGui::GetContentRegionMaxAbs().x - at.x, 1.0f);
  const float line_height = ImGui::GetTextLineHeight();
  const std::span<const TextLine> lines =
      layout.lines(text, *ImGui::GetFont(), ImGui::GetFontSize(), width);
  // The item spans every line, so scrolling sees the block's full height even though only the
  // visible rows are drawn.
  const ImRect place(at, ImVec2(at.x + width, at.y + line_height * lines.size()));
  ImGui::ItemSize(place.GetSize(), 0.0f);
  if (!ImGui::ItemAdd(place, 0)) {
    return;
  }
  std::size_t first = 0;
  std::size_t last = lines.size();
  // While logging is on, every line is drawn so that the log holds the whole text.
  if (!GImGui->LogEnabled) {
    const ImRect& clip = window->ClipRect;
    const auto row = [&](float y) {
      // Gives the row at a y position. A clip top 45 px below the block's top, with 15 px lines,
      // gives row 3. The result is clamped to between 0 and the line count.
      const float rows = std::floor((y - at.y) / line_height);
      return static_cast<std::size_t>(std::clamp(rows, 0.0f, static_cast<float>(lines.size())));
    };
    first = row(clip.Min.y);
    // The +1 takes in the partly visible row at the bottom.
    last = std::min(row(clip.Max.y) + 1, lines.size());
  }
  for (std::size_t i = first; i < last; ++i) {
    const char* begin = text.data() + lines[i].begin;
    const char* end = text.data() + lines[i].end;
    ImGui::RenderText(ImVec2(at.x, at.y + line_height * static_cast<float>(i)), begin, end, false);
  }
}

}  // namespace velmora
