/*
 * Drives Dear ImGui frames for tests without a window. ImGuiHarness owns the context and the
 * simulated mouse-button state. Each frame or settle call wraps the caller's body in a Frames
 * object, the FrameHost that the program's own frame code (rebuild_fonts_if_needed, settle_frames)
 * calls to lay out frames, read buttons and take events. Input methods change ImGuiIO or the
 * button arrays between frames. Helpers such as click, type_key and find_item chain those input
 * changes with frame calls.
 */
#include "support/imgui_harness.hpp"

#include <string>
#include <utility>

#include "ui/text/text_styles.hpp"
#include "ui/window/frame_settling.hpp"
#include "ui/window/window_look.hpp"

namespace velmora::testing {
namespace {

// Asking for the RGBA texture data is what builds the atlas and its glyphs; the pixels themselves
// go unused because nothing reaches a screen.
void build_atlas() {
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
}

}  // namespace

// The window's frames without the window: laid out, never shown.
class ImGuiHarness::Frames final : public FrameHost {
 public:
  // body_ is held by reference, so a Frames object must not outlive the caller's function; frame
  // and settle keep it on the stack for their own call only.
  Frames(ImGuiHarness& harness, const std::function<void()>& body,
         std::function<void()> between_frames = {})
      : harness_(harness), body_(body), between_frames_(std::move(between_frames)) {}

  void lay_out_frame() override {
    // As the window's backend does: a press since the last frame shows as held for this one.
    ImGuiIO& io = ImGui::GetIO();
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
      // Pressed-or-down means a press released before this frame still reads as held for one
      // frame. The pressed flag is then cleared so that press is not seen again.
      io.MouseDown[button] = harness_.buttons_pressed_[button] || harness_.buttons_down_[button];
      harness_.buttons_pressed_[button] = false;
    }
    ImGui::NewFrame();
    body_();
    ImGui::Render();
  }
  void show_frame() override {}
  void frame_done() override {}
  void fonts_rebuilt() override { build_atlas(); }
  // Reports only the held state, not the one-frame press, as the window system would report the
  // button right now.
  bool button_down(int button) const override { return harness_.buttons_down_[button]; }
  bool key_events_waiting() const override { return false; }
  // Runs between_frames when one is given and reports true every time.
  bool take_events() override {
    if (between_frames_) {
      between_frames_();
    }
    return true;
  }

 private:
  ImGuiHarness& harness_;
  const std::function<void()>& body_;
  std::function<void()> between_frames_;
};

ImGuiHarness::ImGuiHarness(float width, float height, float scale) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // With no ini or log file, tests write nothing to disk and start without saved window state.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  // As the window's OpenGL 3 renderer does: a draw list may pass 65,536 vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // The toolkit's own key names stand for the keyboard's keys.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) {
    // An identity map: KeysDown is indexed directly by ImGuiKey, which key_down and key_up rely
    // on.
    io.KeyMap[key] = key;
  }
  setup_window_look(scale);
  // The atlas has to be built before the first NewFrame.
  build_atlas();
}

ImGuiHarness::~ImGuiHarness() {
  ImGui::DestroyContext(context_);
}

void ImGuiHarness::frame(const std::function<void()>& body) {
  Frames frames(*this, body);
  frames.lay_out_frame();
  // The rebuild runs after the frame, so glyphs a frame asked for are drawn from the next frame
  // on.
  rebuild_fonts_if_needed(frames);
}

int ImGuiHarness::settle(const std::function<void()>& body, int max_frames,
                         const std::function<void()>& between_frames) {
  Frames frames(*this, body, between_frames);
  // shown_ lives in the harness, so it carries over from one settle call to the next.
  return settle_frames(frames, shown_, max_frames).frames;
}

void ImGuiHarness::move_mouse(float x, float y) {
  ImGui::GetIO().MousePos = ImVec2(x, y);
}
void ImGuiHarness::press(int button) {
  // Setting both flags means a release before the next frame still leaves one frame with the
  // button held.
  buttons_down_[button] = true;
  buttons_pressed_[button] = true;
}
void ImGuiHarness::release(int button) {
  buttons_down_[button] = false;
}

void ImGuiHarness::key_down(ImGuiKey key) {
  ImGui::GetIO().KeysDown[key] = true;
}
void ImGuiHarness::key_up(ImGuiKey key) {
  ImGui::GetIO().KeysDown[key] = false;
}

void ImGuiHarness::type_key(ImGuiKey key, const std::function<void()>& body) {
  key_down(key);
  // The key is down for one whole frame and up for the next, so the toolkit sees a press and then
  // a release.
  frame(body);
  key_up(key);
  frame(body);
}

void ImGuiHarness::click(ImVec2 at, const std::function<void()>& body, int button) {
  move_mouse(at.x, at.y);
  frame(body);
  // Moving first gives the toolkit a frame to mark the item hovered before the press arrives.
  press(button);
  frame(body);
  release(button);
  frame(body);
}

void ImGuiHarness::activate(ImGuiID id, const std::function<void()>& body) {
  // ActivateItem acts on the next frame, which is why one frame follows it.
  ImGui::ActivateItem(id);
  frame(body);
}

ImGuiWindow* ImGuiHarness::window(std::string_view name) {
  return ImGui::FindWindowByName(std::string(name).c_str());
}

ImGuiWindow* ImGuiHarness::child_window(ImGuiWindow* parent, std::string_view child_name) {
  if (parent == nullptr) {
    return nullptr;
  }
  // Child windows are named "<parent>/<name>_<id>".
  const std::string prefix = std::string(parent->Name) + "/" + std::string(child_name) + "_";
  for (ImGuiWindow* window : GImGui->Windows) {
    // Matching both the parent pointer and the name prefix means child "List" of "About" matches
    // "About/List_" followed by anything, but never a child of another window.
    if (window->ParentWindow == parent && std::string_view(window->Name).starts_with(prefix)) {
      return window;
    }
  }
  return nullptr;
}

ImGuiWindow* ImGuiHarness::combo_popup() {
  for (ImGuiWindow* window : GImGui->Windows) {
    // Only an active popup counts, so a combo that was not drawn open in the last frame gives
    // nullptr.
    if (window->Active && (window->Flags & ImGuiWindowFlags_Popup) &&
        std::string_view(window->Name).starts_with("##Combo_")) {
      return window;
    }
  }
  return nullptr;
}

bool ImGuiHarness::hovers(ImGuiID id, ImVec2 at, const std::function<void()>& body) {
  move_mouse(at.x, at.y);
  frame(body);
  // HoveredId is read after a frame has run with the pointer at the new place.
  return GImGui->HoveredId == id;
}

std::optional<ImRect> ImGuiHarness::find_item(ImGuiID id, const std::function<void()>& body) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // Widgets are at least this tall and wide, so a grid this fine meets every one.
  constexpr float kStep = 6.0f;
  std::optional<ImVec2> hit;
  // Scans row by row from cell centres at 3, 9, 15 and so on, and the first hovered point stops
  // both loops.
  for (float y = kStep / 2; y < size.y && !hit; y += kStep) {
    for (float x = kStep / 2; x < size.x && !hit; x += kStep) {
      if (hovers(id, ImVec2(x, y), body)) {
        hit = ImVec2(x, y);
      }
    }
  }
  if (!hit) {
    return std::nullopt;
  }
  // Walk out from the hit to each edge, halving the step.
  auto edge = [&](ImVec2 inside, ImVec2 direction) {
    float reach = 0.0f;
    // Steps of 256, 128, down to 0.5 are added only while the probe stays on the widget and inside
    // the display. For example, an edge 10.3 away is reached as 8 + 2 = 10. The steps sum to at
    // most 511.5, so no edge farther than that is found.
    for (float step = 256.0f; step >= 0.5f; step /= 2) {
      const ImVec2 probe(inside.x + direction.x * (reach + step),
                         inside.y + direction.y * (reach + step));
      if (probe.x >= 0 && probe.y >= 0 && probe.x < size.x && probe.y < size.y &&
          hovers(id, probe, body)) {
        reach += step;
      }
    }
    return reach;
  };
  const float left = edge(*hit, ImVec2(-1, 0));
  const float right = edge(*hit, ImVec2(1, 0));
  const float up = edge(*hit, ImVec2(0, -1));
  const float down = edge(*hit, ImVec2(0, 1));
  // The pointer goes off every window and one frame runs, so the widget is no longer hovered
  // afterwards.
  move_mouse(-FLT_MAX, -FLT_MAX);
  frame(body);
  // Each edge may fall up to half a unit inside the true one, because the smallest step is 0.5.
  return ImRect(hit->x - left, hit->y - up, hit->x + right, hit->y + down);
}

}  // namespace velmora::testing
