/*
 * Hashes a frame's draw data with 64-bit FNV-1a, so FrameSettling can tell whether two frames
 * would look the same. The Hasher folds raw bytes in order; draw_fingerprint feeds it the display
 * rectangle, each list's vertex and index bytes, and each command's clip rectangle, texture and
 * offsets.
 */
#include "ui/draw_fingerprint.hpp"

#include <cstring>

namespace velmora {
namespace {

// FNV-1a, 64-bit.
class Hasher {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      // Each byte is XORed in, then multiplied by the FNV prime, wrapping modulo 2^64.
      hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
    }
  }
  template <typename T>
  void add_value(const T& value) {
    // Hashes the value's object bytes, so floats compare by bit pattern: 0.0 and -0.0 hash
    // differently.
    add(&value, sizeof value);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t draw_fingerprint(const ImDrawData& data) {
  Hasher hasher;
  hasher.add_value(data.DisplayPos.x);
  hasher.add_value(data.DisplayPos.y);
  hasher.add_value(data.DisplaySize.x);
  hasher.add_value(data.DisplaySize.y);
  hasher.add_value(data.CmdListsCount);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    hasher.add(list.VtxBuffer.Data,
               static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hasher.add(list.IdxBuffer.Data,
               static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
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

}  // namespace velmora
