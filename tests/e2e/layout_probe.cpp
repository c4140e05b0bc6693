// Prints where a widget of the window is: "x y", the centre of its rectangle in window
// points. The window is laid out headlessly with the program's own look, at the program's
// window size, from the state the program would start with in this working folder, so an
// end-to-end test can click the real window without measuring it by hand.
//
//   velmora_layout_probe <window name> <widget label>
#include <cstdio>

#include "support/imgui_harness.hpp"
#include "ui/create_app.hpp"
#include "ui/frame.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <window name> <widget label>\n", argv[0]);
    return 2;
  }
  velmora::testing::ImGuiHarness harness(640.0f, 720.0f);
  velmora::App app = velmora::create_app();
  const auto body = [&] { velmora::update(app); };
  harness.settle(body);
  ImGuiWindow* window = velmora::testing::ImGuiHarness::window(argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "no window named %s\n", argv[1]);
    return 1;
  }
  const auto rect = harness.find_item(window->GetID(argv[2]), body);
  if (!rect) {
    std::fprintf(stderr, "no widget %s in %s\n", argv[2], argv[1]);
    return 1;
  }
  std::printf("%d %d\n", static_cast<int>(rect->GetCenter().x),
              static_cast<int>(rect->GetCenter().y));
  return 0;
}
