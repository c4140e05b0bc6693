#include "ui/window_loop.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "ui/draw_fingerprint.hpp"
#include "ui/folder_picker.hpp"
#include "ui/frame.hpp"
#include "ui/glfw_input_guard.hpp"
#include "ui/gtk_folder_picker.hpp"
#include "ui/native_window.hpp"
#include "ui/shown_frame.hpp"
#include "ui/text_styles.hpp"
#include "ui/window_look.hpp"

namespace velmora {
namespace {

const WakeObserver* wake_observer = nullptr;

FileError setup_failed(std::string text) {
  return FileError{ErrorKind::Other, std::move(text)};
}

std::string glfw_error_text() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description != nullptr ? description : "unknown error";
}

float monitor_content_scale() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) {
    return 1.0f;
  }
  float x = 1.0f;
  float y = 1.0f;
  glfwGetMonitorContentScale(monitor, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

// glfwTerminate also destroys any window still open.
struct GlfwSession {
  GlfwSession() = default;
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;
  ~GlfwSession() { glfwTerminate(); }
};

class ImGuiSession {
 public:
  ImGuiSession() : context_(ImGui::CreateContext()) {}
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
  ~ImGuiSession() {
    if (renderer_ready) {
      ImGui_ImplOpenGL3_Shutdown();
    }
    if (platform_ready) {
      ImGui_ImplGlfw_Shutdown();
    }
    ImGui::DestroyContext(context_);
  }
  bool platform_ready = false;
  bool renderer_ready = false;

 private:
  ImGuiContext* context_;
};

// Runs the toolkit's frame and the update, up to the frame's draw data.
void lay_out_frame(GLFWwindow* window, App& app) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  guard_input_for_frame(window);
  ImGui::NewFrame();
  update(app);
  ImGui::Render();
}

// Draws the frame just laid out into the back buffer.
void paint_frame(GLFWwindow* window) {
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Draws a frame into the back buffer.
void render_frame(GLFWwindow* window, App& app) {
  lay_out_frame(window, app);
  paint_frame(window);
}

void draw_frame(GLFWwindow* window, App& app) {
  render_frame(window, app);
  glfwSwapBuffers(window);
  drop_input_from_blocking_work();
}

// Whether the toolkit last saw a mouse button other than it now is. The backend shows a
// press that came and went between two frames as held for one frame; when the release is
// taken in the same batch of events, no event is left to wake the window for it, so the
// window must draw on until the toolkit has seen the button as it is.
bool mouse_buttons_pending(GLFWwindow* window) {
  const ImGuiIO& io = ImGui::GetIO();
  for (int button = 0; button <= GLFW_MOUSE_BUTTON_LAST && button < IM_ARRAYSIZE(io.MouseDown);
       ++button) {
    if (io.MouseDown[button] != toolkit_sees_button_down(window, button)) {
      return true;
    }
  }
  return false;
}

// Puts the frame just laid out on screen, unless the screen shows the same drawing already.
// Gives whether it was drawn and swapped.
bool show_frame_if_changed(GLFWwindow* window, std::uint64_t fingerprint, ShownFrame& shown) {
  if (!shown.needs_drawing(fingerprint)) {
    return false;
  }
  paint_frame(window);
  glfwSwapBuffers(window);
  shown.shown(fingerprint);
  return true;
}

// Input the toolkit has not seen as it is yet: a button, or key events held back for a
// later frame (each of those frames must be drawn, as no event is left to wake the window).
bool input_pending(GLFWwindow* window) {
  return mouse_buttons_pending(window) || key_events_waiting();
}

void draw_until_settled(GLFWwindow* window, App& app, ShownFrame& shown) {
  const auto start = std::chrono::steady_clock::now();
  FrameSettling settling;
  WakeReport report;
  while (report.frames < kMaxFramesPerWake) {
    lay_out_frame(window, app);
    const std::uint64_t fingerprint = draw_fingerprint(*ImGui::GetDrawData());
    if (show_frame_if_changed(window, fingerprint, shown)) {
      if (report.shown == 0) {
        const std::chrono::duration<double> until = std::chrono::steady_clock::now() - start;
        report.seconds_to_first_shown = until.count();
      }
      ++report.shown;
    }
    drop_input_from_blocking_work();
    ++report.frames;
    if (fonts_need_rebuild()) {
      // The frame just drawn lacked glyphs; draw again with them.
      rebuild_fonts();
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      settling.forget();
      shown.forget();
      continue;
    }
    if (settling.settled(fingerprint, *ImGui::GetCurrentContext()) && !input_pending(window)) {
      break;
    }
    glfwPollEvents();
    if (glfwWindowShouldClose(window)) {
      break;
    }
  }
  if (wake_observer != nullptr) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    report.seconds = spent.count();
    (*wake_observer)(report);
  }
}

}  // namespace

void observe_wakes(const WakeObserver* observer) {
  wake_observer = observer;
}

Status run_window(const WindowOptions& options, const std::function<App()>& create_application) {
  if (glfwInit() != GLFW_TRUE) {
    return setup_failed("cannot start the window system: " + glfw_error_text());
  }
  GlfwSession glfw;

  const float scale = monitor_content_scale();
  ImGuiSession imgui;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept between runs
  io.LogFilename = nullptr;
  setup_window_look(scale);
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
  // Shown once its first frame is drawn, so the window is never seen empty.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(static_cast<int>(std::lround(options.width * scale)),
                                        static_cast<int>(std::lround(options.height * scale)),
                                        options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    return setup_failed("cannot open the window: " + glfw_error_text());
  }
  GLFWimage icon{options.icon.width, options.icon.height,
                 const_cast<unsigned char*>(options.icon.pixels.data())};
  glfwSetWindowIcon(window, 1, &icon);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  imgui.platform_ready = ImGui_ImplGlfw_InitForOpenGL(window, true);
  if (!imgui.platform_ready) {
    return setup_failed("cannot connect the toolkit to the window");
  }
  install_input_guard(window);
  imgui.renderer_ready = ImGui_ImplOpenGL3_Init("#version 130");
  if (!imgui.renderer_ready) {
    return setup_failed("cannot set up the OpenGL renderer");
  }

  App app = create_application();
  set_folder_picker([window] {
    std::optional<std::filesystem::path> picked = gtk_pick_folder();
    glfwFocusWindow(window);
    return picked;
  });
  if (fonts_need_rebuild()) {
    rebuild_fonts();
  }
  // The first frame, drawn hidden, pays for the atlas upload and the shaders. A hidden
  // window keeps none of its pixels, so the next frame is drawn before the window is shown
  // and handed over right behind the request to show it; should the window system show the
  // window before the frame arrives, it paints it in the frame's own background colour,
  // never black.
  draw_frame(window, app);
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  set_native_background(window, background.x, background.y, background.z);
  render_frame(window, app);
  if (!map_native_window(window)) {
    glfwShowWindow(window);
  }
  glfwSwapBuffers(window);
  ShownFrame shown;
  shown.forget_on_damage(window);
  while (!glfwWindowShouldClose(window)) {
    draw_until_settled(window, app, shown);
    if (glfwWindowShouldClose(window)) {
      break;
    }
    glfwWaitEvents();
  }
  set_folder_picker(nullptr);
  return {};
}

}  // namespace velmora
