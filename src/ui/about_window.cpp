#include "ui/about_window.hpp"

namespace velmora {

void about_window_ui() {}

}  // namespace velmora
