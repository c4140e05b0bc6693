#pragma once

struct GLFWwindow;

namespace velmora {

// Gives the native window a background of this colour (components 0 to 1), which the window
// system shows wherever the window has no drawn content yet. Does nothing where the window is
// not an X11 window of a true-colour visual.
void set_native_background(GLFWwindow* window, float red, float green, float blue);

// Asks the X server to map the window without waiting for it to become visible (which
// glfwShowWindow does), so the frame handed over next reaches the server right behind the
// map. False where the window is not an X11 window; the caller then shows it the usual way.
bool map_native_window(GLFWwindow* window);

}  // namespace velmora
