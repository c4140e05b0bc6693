#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A text as it is drawn, line by line: right-to-left runs put in visual order by the Unicode
// bidi algorithm (each line's base direction from its first strong character), Arabic letters
// in their joined presentation forms, and the marks that draw nothing (joiners, variation
// selectors, direction marks) left out. Only for drawing: names keep their own bytes
// everywhere else.
std::string visual_order(std::string_view logical);

// visual_order of a text drawn in every frame, kept from one call to the next: the text
// itself when nothing changes (the usual case), or the kept visual text, valid until the
// next call.
std::string_view visual_text(std::string_view logical);

}  // namespace velmora
