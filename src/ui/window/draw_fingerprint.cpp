/*
 * Reduces a frame's draw data and the toolkit's interaction state to 64-bit FNV-1a hashes, so the
 * window loop can tell whether a frame would look or behave differently from the one before. Both
 * functions feed the raw bytes of values into one Hasher in a fixed order, so a changed vertex,
 * index, clip rectangle, texture, window order, position, scroll or focus changes the result,
 * barring rare collisions.
 */
#include "ui/window/draw_fingerprint.hpp"

#include <cstddef>

#include <imgui_internal.h>

namespace velmora {
namespace {

// FNV-1a, 64-bit.
class Hasher {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      // XOR the byte in, then multiply by the 64-bit FNV prime; the product wraps modulo 2^64.
      hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
    }
  }
  template <typename T>
  void add_value(const T& value) {
    // Hashes the value's bytes as stored, so floats compare bitwise: 0.0f and -0.0f give different
    // hashes.
    add(&value, sizeof value);
  }
  void add_vec(const ImVec2& value) {
    add_value(value.x);
    add_value(value.y);
  }
  // A missing window hashes as ID 0.
  void add_window(const ImGuiWindow* window) { add_value(window != nullptr ? window->ID : 0u); }
  std::uint64_t value() const { return hash_; }

 private:
  // The 64-bit FNV offset basis, the starting value before any byte.
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t draw_fingerprint(const ImDrawData& data) {
  Hasher hasher;
  hasher.add_value(data.DisplayPos.x);
  hasher.add_value(data.DisplayPos.y);
  hasher.add_value(data.DisplaySize.x);
  hasher.add_value(data.DisplaySize.y);
  // The list count goes in first, so the same bytes split into lists differently give a different
  // hash.
  hasher.add_value(data.CmdListsCount);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    // Byte lengths are element counts times element size; the vertices carry position, texture
    // coordinate and colour.
    hasher.add(list.VtxBuffer.Data,
               static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hasher.add(list.IdxBuffer.Data,
               static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    // Each command's clip, texture and offsets decide what its elements draw and where.
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      hasher.add_value(cmd.ClipRect.x);
      hasher.add_value(cmd.ClipRect.y);
      hasher.add_value(cmd.ClipRect.z);
      hasher.add_value(cmd.ClipRect.w);
      hasher.add_value(cmd.TextureId);
      hasher.add_value(cmd.VtxOffset);
      hasher.add_value(cmd.IdxOffset);
      hasher.add_value(cmd.ElemCount);
    }
  }
  return hasher.value();
}

std::uint64_t toolkit_state_fingerprint(const ImGuiContext& context) {
  Hasher hasher;
  hasher.add_value(context.HoveredId);
  hasher.add_value(context.ActiveId);
  hasher.add_window(context.HoveredWindow);
  hasher.add_window(context.ActiveIdWindow);
  hasher.add_window(context.MovingWindow);
  hasher.add_value(context.NavId);
  hasher.add_window(context.NavWindow);
  hasher.add_value(context.NavLayer);
  hasher.add_value(context.NavDisableHighlight);
  hasher.add_value(context.NavDisableMouseHover);
  hasher.add_value(context.DragDropActive);
  hasher.add_value(context.OpenPopupStack.Size);
  // Each open popup adds its id and window, so opening, closing or swapping one changes the hash.
  for (const ImGuiPopupData& popup : context.OpenPopupStack) {
    hasher.add_value(popup.PopupId);
    hasher.add_window(popup.Window);
  }
  // Back to front, so a window brought to the front counts as a change.
  for (const ImGuiWindow* window : context.Windows) {
    hasher.add_value(window->ID);
    hasher.add_value(window->Active);
    hasher.add_value(window->Hidden);
    hasher.add_value(window->Collapsed);
    hasher.add_vec(window->Pos);
    hasher.add_vec(window->SizeFull);
    hasher.add_vec(window->ContentSize);
    hasher.add_vec(window->Scroll);
    hasher.add_value(window->ScrollbarX);
    hasher.add_value(window->ScrollbarY);
  }
  return hasher.value();
}

}  // namespace velmora
