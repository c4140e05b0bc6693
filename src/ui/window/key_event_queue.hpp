#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace velmora {

enum class KeyAction : std::uint8_t { Press, Release, Repeat };

struct KeyEvent {
  int key = 0;
  int scancode = 0;
  KeyAction action = KeyAction::Press;
  int mods = 0;
};

// The toolkit's window-system backend keeps only whether each key is down, read once a
// frame: a tap whose press and release come in one batch of events would never be seen. So
// key events wait here and are handed to the backend at the start of each frame, at most
// one change of each key per frame; a tap is then seen pressed for one frame and released
// in the next.
class KeyEventQueue {
 public:
  void push(const KeyEvent& event);
  // Hands over, in order, the waiting events up to the first that would change a key a
  // second time this frame; that one and the rest wait for the next frame.
  void deliver(const std::function<void(const KeyEvent&)>& to_toolkit);
  // Forgets the waiting presses and repeats; the releases stay, so no key is left down.
  void drop_presses();
  bool empty() const { return events_.empty(); }

 private:
  std::deque<KeyEvent> events_;
};

}  // namespace velmora
