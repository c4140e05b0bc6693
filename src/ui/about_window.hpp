#pragma once

#include <string_view>

#include "ui/hyperlink.hpp"

namespace velmora {

inline constexpr std::string_view kProductPage = "https://velmora.app";

// The body of the "About" window: heading, link, disclaimer and the licence sections.
void about_window_ui();
// The same, with the link handed to `open` instead of the system browser.
void about_window_ui(const LinkOpener& open);

// The "License" and "Third-party licenses" collapsing sections.
void license_sections_ui();

}  // namespace velmora
