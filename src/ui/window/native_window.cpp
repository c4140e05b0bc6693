#include "ui/window/native_window.hpp"

// Kept apart from the rest of the window code: the X11 headers define macros (Status, None,
// Bool) that clash with the program's own names.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace velmora {
namespace {

unsigned long channel(float value, unsigned long mask) {
  if (mask == 0) {
    return 0;
  }
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  const auto level = static_cast<unsigned long>(
      std::lround(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(top)));
  return (level << shift) & mask;
}

}  // namespace

void set_native_background(GLFWwindow* window, float red, float green, float blue) {
  Display* display = glfwGetX11Display();
  const Window handle = glfwGetX11Window(window);
  if (display == nullptr || handle == None) {
    return;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, handle, &attributes) == 0 || attributes.visual == nullptr) {
    return;
  }
  const Visual& visual = *attributes.visual;
  if (visual.c_class != TrueColor) {
    return;
  }
  unsigned long pixel = channel(red, visual.red_mask) | channel(green, visual.green_mask) |
                        channel(blue, visual.blue_mask);
  if (attributes.depth > 24 && attributes.depth < 64) {
    // The bits no colour uses are alpha in a visual that has it: opaque.
    const unsigned long all = (1UL << attributes.depth) - 1;
    pixel |= all & ~(visual.red_mask | visual.green_mask | visual.blue_mask);
  }
  XSetWindowBackground(display, handle, pixel);
}

bool map_native_window(GLFWwindow* window) {
  Display* display = glfwGetX11Display();
  const Window handle = glfwGetX11Window(window);
  if (display == nullptr || handle == None) {
    return false;
  }
  XMapWindow(display, handle);
  return true;
}

}  // namespace velmora
