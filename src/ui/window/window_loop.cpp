#include "ui/window/window_loop.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "ui/frame.hpp"
#include "ui/text/text_styles.hpp"
#include "ui/window/folder_picker.hpp"
#include "ui/window/glfw_input_guard.hpp"
#include "ui/window/gtk_folder_picker.hpp"
#include "ui/window/native_window.hpp"
#include "ui/window/shown_frame.hpp"
#include "ui/window/window_look.hpp"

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

// The window's frames: the toolkit's GLFW and OpenGL backends, with the input guard between
// the window system and the toolkit.
class WindowFrames final : public FrameHost {
 public:
  WindowFrames(GLFWwindow* window, App& app) : window_(window), app_(app) {}

  void lay_out_frame() override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    guard_input_for_frame(window_);
    ImGui::NewFrame();
    update(app_);
    ImGui::Render();
  }
  void show_frame() override {
    paint_frame(window_);
    glfwSwapBuffers(window_);
  }
  void frame_done() override { drop_input_from_blocking_work(); }
  void fonts_rebuilt() override {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  bool button_down(int button) const override { return toolkit_sees_button_down(window_, button); }
  bool key_events_waiting() const override { return velmora::key_events_waiting(); }
  bool take_events() override {
    glfwPollEvents();
    return !glfwWindowShouldClose(window_);
  }

 private:
  GLFWwindow* window_;
  App& app_;
};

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
  // The renderer uploads the atlas in its first frame, so it has nothing to follow yet.
  if (fonts_need_rebuild()) {
    rebuild_fonts();
  }
  WindowFrames frames(window, app);
  // The first frame, drawn hidden, pays for the atlas upload and the shaders. A hidden
  // window keeps none of its pixels, so the next frame is drawn before the window is shown
  // and handed over right behind the request to show it; should the window system show the
  // window before the frame arrives, it paints it in the frame's own background colour,
  // never black.
  frames.lay_out_frame();
  frames.show_frame();
  frames.frame_done();
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  set_native_background(window, background.x, background.y, background.z);
  frames.lay_out_frame();
  paint_frame(window);
  if (!map_native_window(window)) {
    glfwShowWindow(window);
  }
  glfwSwapBuffers(window);
  ShownFrame shown;
  shown.forget_on_damage(window);
  while (!glfwWindowShouldClose(window)) {
    const WakeReport wake = settle_frames(frames, shown);
    if (wake_observer != nullptr) {
      (*wake_observer)(wake);
    }
    if (glfwWindowShouldClose(window)) {
      break;
    }
    glfwWaitEvents();
  }
  set_folder_picker(nullptr);
  return {};
}

}  // namespace velmora
