#pragma once

#include <cstdint>
#include <optional>

struct GLFWwindow;

namespace velmora {

// What the window's screen shows: the draw-data fingerprint of the frame last swapped in. A
// frame that would draw the same again is neither drawn nor swapped, since drawing is most
// of a frame's cost under a software renderer; the toolkit still runs it. Whatever may leave
// the screen without that frame (an expose, a resize, new font glyphs) forgets it, so the
// next frame is always drawn.
class ShownFrame {
 public:
  ShownFrame() = default;
  ShownFrame(const ShownFrame&) = delete;
  ShownFrame& operator=(const ShownFrame&) = delete;
  ~ShownFrame();

  bool needs_drawing(std::uint64_t fingerprint) const {
    return !shown_.has_value() || *shown_ != fingerprint;
  }
  void shown(std::uint64_t fingerprint) { shown_ = fingerprint; }
  void forget() { shown_.reset(); }

  // From now on an expose or a resize of window forgets the frame shown. One window at a
  // time: watching another stops watching the first.
  void forget_on_damage(GLFWwindow* window);

 private:
  std::optional<std::uint64_t> shown_;
};

}  // namespace velmora
