#include "support/imgui_harness.hpp"

#include <string>

#include "ui/draw_fingerprint.hpp"
#include "ui/text_styles.hpp"
#include "ui/window_look.hpp"

namespace velmora::testing {
namespace {

void build_atlas() {
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
}

}  // namespace

ImGuiHarness::ImGuiHarness(float width, float height, float scale) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  // As the window's OpenGL 3 renderer does: a draw list may pass 65,536 vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // The toolkit's own key names stand for the keyboard's keys.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) {
    io.KeyMap[key] = key;
  }
  setup_window_look(scale);
  build_atlas();
}

ImGuiHarness::~ImGuiHarness() {
  ImGui::DestroyContext(context_);
}

void ImGuiHarness::frame(const std::function<void()>& body) {
  ImGui::NewFrame();
  body();
  ImGui::Render();
  if (fonts_need_rebuild()) {
    rebuild_fonts();
    build_atlas();
  }
}

int ImGuiHarness::settle(const std::function<void()>& body, int max_frames,
                         const std::function<void()>& between_frames) {
  FrameSettling settling;
  int frames = 0;
  while (frames < max_frames) {
    const bool rebuilding = fonts_need_rebuild();
    frame(body);
    ++frames;
    if (rebuilding) {
      settling.forget();
      continue;
    }
    if (settling.settled(*ImGui::GetDrawData(), *GImGui)) {
      break;
    }
    if (between_frames) {
      between_frames();
    }
  }
  return frames;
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

void ImGuiHarness::key_down(ImGuiKey key) {
  ImGui::GetIO().KeysDown[key] = true;
}
void ImGuiHarness::key_up(ImGuiKey key) {
  ImGui::GetIO().KeysDown[key] = false;
}

void ImGuiHarness::type_key(ImGuiKey key, const std::function<void()>& body) {
  key_down(key);
  frame(body);
  key_up(key);
  frame(body);
}

void ImGuiHarness::click(ImVec2 at, const std::function<void()>& body, int button) {
  move_mouse(at.x, at.y);
  frame(body);
  press(button);
  frame(body);
  release(button);
  frame(body);
}

void ImGuiHarness::activate(ImGuiID id, const std::function<void()>& body) {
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
    if (window->ParentWindow == parent && std::string_view(window->Name).starts_with(prefix)) {
      return window;
    }
  }
  return nullptr;
}

ImGuiWindow* ImGuiHarness::combo_popup() {
  for (ImGuiWindow* window : GImGui->Windows) {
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
  return GImGui->HoveredId == id;
}

std::optional<ImRect> ImGuiHarness::find_item(ImGuiID id, const std::function<void()>& body) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // Widgets are at least this tall and wide, so a grid this fine meets every one.
  constexpr float kStep = 6.0f;
  std::optional<ImVec2> hit;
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
  move_mouse(-FLT_MAX, -FLT_MAX);
  frame(body);
  return ImRect(hit->x - left, hit->y - up, hit->x + right, hit->y + down);
}

}  // namespace velmora::testing
