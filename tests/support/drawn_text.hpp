#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora::testing {

// One run of text as a frame painted it: glyphs of one font and colour on one line, in one
// draw command, each following the one before.
struct DrawnText {
  std::string text;  // UTF-8; spaces between its glyphs are put back, none around them
  ImU32 colour = 0;
  const ImFont* font = nullptr;
  ImRect rect;  // of its glyphs
};

// The texts a draw list paints, in painting order. Glyphs are read back from the draw list's
// quads by their places in the current font atlas, so this sees what the toolkit's own
// widgets draw as well as text painted straight into the list. A glyph cut by its clip
// rectangle is not read.
std::vector<DrawnText> drawn_texts(const ImDrawList& list);

// The texts of the last frame in every draw list it rendered, lists in rendering order.
std::vector<DrawnText> drawn_texts(const ImDrawData& data);

// Just the texts, in the same order.
std::vector<std::string> texts_of(const std::vector<DrawnText>& drawn);

// The first run whose text is exactly `text`, or nullptr.
const DrawnText* find_text(const std::vector<DrawnText>& drawn, std::string_view text);

}  // namespace velmora::testing
