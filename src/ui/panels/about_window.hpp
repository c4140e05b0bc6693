#pragma once

#include <string_view>

#include "ui/text/wrapped_text.hpp"
#include "ui/widgets/hyperlink.hpp"

namespace velmora {

inline constexpr std::string_view kProductPage = "https://velmora.app";

// The body of the "About" window: heading, link, disclaimer and the licence sections.
// `notices` keeps the notices' lines between frames.
void about_window_ui(WrappedTextLayout& notices);
// The same, with the link handed to `open` instead of the system browser.
void about_window_ui(WrappedTextLayout& notices, const LinkOpener& open);

// The "License" and "Third-party licenses" collapsing sections.
void license_sections_ui(WrappedTextLayout& notices);

}  // namespace velmora
