/*
 * Key events wait in one deque, which deliver drains from the front and drop_presses filters in
 * place.
 */
#include "ui/window/key_event_queue.hpp"

#include <algorithm>
#include <vector>

namespace velmora {

void KeyEventQueue::push(const KeyEvent& event) {
  events_.push_back(event);
}

void KeyEventQueue::deliver(const std::function<void(const KeyEvent&)>& to_toolkit) {
  std::vector<int> changed;
  while (!events_.empty()) {
    const KeyEvent event = events_.front();
    // A repeat changes nothing the backend keeps.
    if (event.action != KeyAction::Repeat) {
      if (std::find(changed.begin(), changed.end(), event.key) != changed.end()) {
        // Left unpopped for the next call: press A, repeat A, release A delivers the press and
        // repeat, keeping the release.
        return;
      }
      changed.push_back(event.key);
    }
    events_.pop_front();
    to_toolkit(event);
  }
}

void KeyEventQueue::drop_presses() {
  std::erase_if(events_, [](const KeyEvent& event) { return event.action != KeyAction::Release; });
}

}  // namespace velmora
