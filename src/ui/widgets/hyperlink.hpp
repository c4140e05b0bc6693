#pragma once

#include <functional>
#include <string_view>

namespace velmora {

using LinkOpener = std::function<void(std::string_view address)>;

// A clickable label showing `address`, drawn like a web link; a click hands the address to
// `open`.
void hyperlink_ui(std::string_view address, const LinkOpener& open);

// Opens the address with the system's default handler for it (the web browser for web
// addresses). A failure to open is ignored: the link simply does nothing.
void open_in_browser(std::string_view address);

}  // namespace velmora
