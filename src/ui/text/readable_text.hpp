#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The longest text the window draws whole, in bytes. Texts from the headphones (an error
// that repeats a file's contents, a name) can be as long as a file the program reads, while
// the toolkit lays out and paints a text in one go each frame, four vertices for every
// character, and a 16-bit draw list holds no more than 65,536 of them. 2048 bytes are some
// twenty wrapped lines in the window: far more than anyone reads in a message, with room for
// the longest name a FAT or exFAT device holds (255 UTF-16 units, at most 765 bytes) and a
// long path besides, while the window below stays in view. They make at most 2048
// characters, an eighth of what a draw list holds, so the status, a plan error and a path at
// that length and the rest of the window fit into one, with no help from the renderer.
inline constexpr std::size_t kReadableTextBytes = 2048;

// `text` as the window draws it: itself when it is at most kReadableTextBytes long;
// otherwise its beginning, cut on a UTF-8 character boundary, followed by "…", all within
// kReadableTextBytes and held in `cut`. Only the drawing is cut; the text itself stays whole.
std::string_view readable_text(std::string_view text, std::string& cut);

}  // namespace velmora
