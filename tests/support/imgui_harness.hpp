#pragma once

#include <functional>

#include <imgui.h>

namespace velmora::testing {

// A real Dear ImGui context with no GPU behind it: frames are laid out and their draw data
// built, but nothing is shown. Input is simulated through ImGuiIO between frames.
class ImGuiHarness {
 public:
  explicit ImGuiHarness(float width = 640.0f, float height = 720.0f);
  ~ImGuiHarness();
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  // Runs one frame: NewFrame, body, Render.
  void frame(const std::function<void()>& body);

  void move_mouse(float x, float y);
  void press(int button = 0);
  void release(int button = 0);

 private:
  ImGuiContext* context_ = nullptr;
};

}  // namespace velmora::testing
