#include "support/imgui_harness.hpp"

#include "ui/text_styles.hpp"

namespace velmora::testing {

ImGuiHarness::ImGuiHarness(float width, float height) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  setup_text_styles();
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
}

ImGuiHarness::~ImGuiHarness() {
  ImGui::DestroyContext(context_);
}

void ImGuiHarness::frame(const std::function<void()>& body) {
  ImGui::NewFrame();
  body();
  ImGui::Render();
}

void ImGuiHarness::move_mouse(float x, float y) {
  ImGui::GetIO().MousePos = ImVec2(x, y);
}
void ImGuiHarness::press(int button) {
  ImGui::GetIO().MouseDown[button] = true;
}
void ImGuiHarness::release(int button) {
  ImGui::GetIO().MouseDown[button] = false;
}

}  // namespace velmora::testing
