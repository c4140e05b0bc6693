#pragma once

#include <imgui.h>

namespace velmora {

// The program's text styles, set up once at start (and by the headless test harness).
struct TextStyles {
  ImFont* body = nullptr;
  ImFont* small = nullptr;
  ImFont* heading = nullptr;
  ImFont* strong = nullptr;
  ImFont* mono = nullptr;
  ImVec4 error_color = ImVec4(1.0f, 0.35f, 0.35f, 1.0f);
};

// Adds the program's fonts to the current context's atlas and remembers them. Call before the
// atlas is built.
void setup_text_styles();

const TextStyles& text_styles();

}  // namespace velmora
