#pragma once

namespace velmora {

inline constexpr const char* kDisclaimerText =
    "Not affiliated with, endorsed by, or supported by Suunto";
inline constexpr const char* kAboutButtonText = "About & licenses";

// The footer's contents: one row that wraps when the window is too narrow.
void footer_panel_ui(bool& show_about);

// The disclaimer in small text and the small "About & licenses" button, which opens the
// About window.
void footer_row_ui(bool& show_about);

}  // namespace velmora
