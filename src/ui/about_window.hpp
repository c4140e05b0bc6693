#pragma once

namespace velmora {

// The body of the "About" window: heading, link, disclaimer and the licence sections.
void about_window_ui();

}  // namespace velmora
