#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace velmora {

// One line of a wrapped text: the bytes [begin, end) drawn on it. Between one line's end and
// the next line's begin lie only the line feed or the blanks that the wrap swallowed.
struct TextLine {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Breaks `text` into lines no wider than `width` pixels in `font` at `size` pixels, where the
// toolkit's own word wrapping breaks them: between words, after punctuation, inside a word
// only when the word is wider than a line, and never with less than one character on a line.
// Every line feed ends a line; a final one adds no empty line.
std::vector<TextLine> wrap_text_lines(std::string_view text, const ImFont& font, float size,
                                      float width);

// The lines of one text as last laid out, so a long text is wrapped again only when its
// width or its font changes, not in every frame.
class WrappedTextLayout {
 public:
  std::span<const TextLine> lines(std::string_view text, const ImFont& font, float size,
                                  float width);

 private:
  std::vector<TextLine> lines_;
  const char* text_ = nullptr;
  std::size_t text_size_ = 0;
  const ImFont* font_ = nullptr;
  int glyph_count_ = -1;  // a rebuilt atlas may give the same font new glyphs
  float size_ = 0.0f;
  float width_ = 0.0f;
};

// `text` as one label in the current font, wrapped at the available width. Only the lines
// inside the clip rectangle are drawn (all of them while the toolkit logs text).
void wrapped_text_ui(std::string_view text, WrappedTextLayout& layout);

}  // namespace velmora
