#include "ui/window/shown_frame.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace velmora {
namespace {

ShownFrame* watching = nullptr;

void forget_shown_frame(GLFWwindow* /*window*/) {
  if (watching != nullptr) {
    watching->forget();
  }
}

void forget_shown_frame_on_resize(GLFWwindow* window, int /*width*/, int /*height*/) {
  forget_shown_frame(window);
}

}  // namespace

ShownFrame::~ShownFrame() {
  if (watching == this) {
    watching = nullptr;
  }
}

void ShownFrame::forget_on_damage(GLFWwindow* window) {
  watching = this;
  // The window system asks for a redraw (an expose) whenever the window's pixels were lost:
  // when it is mapped, uncovered or restored.
  glfwSetWindowRefreshCallback(window, forget_shown_frame);
  glfwSetFramebufferSizeCallback(window, forget_shown_frame_on_resize);
}

}  // namespace velmora
