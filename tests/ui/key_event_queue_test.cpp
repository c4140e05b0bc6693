// The key events of one batch, handed to the toolkit frame by frame.
#include "ui/window/key_event_queue.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Events written as "+k" (press), "-k" (release) and "*k" (repeat) of key k.
std::vector<KeyEvent> events(const std::string& text) {
  // Reads the text two characters at a time, so a trailing odd character is ignored. Any sign
  // other than '+' or '-' counts as a repeat, and each event carries key k with zeros in its
  // second and fourth fields.
  std::vector<KeyEvent> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const KeyAction action = text[i] == '+'   ? KeyAction::Press
                             : text[i] == '-' ? KeyAction::Release
                                              : KeyAction::Repeat;
    out.push_back(KeyEvent{text[i + 1], 0, action, 0});
  }
  return out;
}

std::string text(const KeyEvent& event) {
  const char sign = event.action == KeyAction::Press     ? '+'
                    : event.action == KeyAction::Release ? '-'
                                                         : '*';
  // The key is cast back to a single char, so this inverts events() only for keys that fit in one
  // char.
  return std::string{sign, static_cast<char>(event.key)};
}

// What each frame is handed, until nothing waits.
std::vector<std::string> frames(KeyEventQueue& queue) {
  std::vector<std::string> out;
  // The cap of 100 frames ends the loop if deliver never empties the queue, so a stuck queue fails
  // the comparison instead of hanging.
  while (!queue.empty() && out.size() < 100) {
    std::string frame;
    // Everything one deliver call hands out is joined into one frame string, e.g. "+S+T" for the
    // first frame of shift_tab.
    queue.deliver([&](const KeyEvent& event) { frame += text(event); });
    out.push_back(frame);
  }
  return out;
}

struct BatchCase {
  const char* name;
  std::string batch;
  std::vector<std::string> frames;
  friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
};

class Batches : public ::testing::TestWithParam<BatchCase> {};

// A key that changes state again waits for a later frame, as in tap, where "+E-E" becomes "+E"
// then "-E". Repeats of a held key travel with its press, and changes of different keys may share
// a frame, as in "-A+B".
TEST_P(Batches, EachKeyChangesAtMostOnceAFrame) {
  KeyEventQueue queue;
  for (const KeyEvent& event : events(GetParam().batch)) {
    queue.push(event);
  }
  EXPECT_EQ(frames(queue), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Batches,
    ::testing::Values(BatchCase{"press_only", "+E", {"+E"}}, BatchCase{"tap", "+E-E", {"+E", "-E"}},
                      BatchCase{"double_tap", "+E-E+E-E", {"+E", "-E", "+E", "-E"}},
                      BatchCase{"held_with_repeats", "+E*E*E", {"+E*E*E"}},
                      BatchCase{"shift_tab", "+S+T-T-S", {"+S+T", "-T-S"}},
                      BatchCase{"taps_of_two_keys", "+A-A+B-B", {"+A", "-A+B", "-B"}},
                      BatchCase{"repeat_after_release_waits", "+E-E*E", {"+E", "-E*E"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyEventQueue, DroppingPressesKeepsTheReleasesInOrder) {
  KeyEventQueue queue;
  for (const KeyEvent& event : events("-A+E*E-E+B-C")) {
    queue.push(event);
  }
  // Presses and repeats are removed, and the releases come out in push order in a single frame:
  // "-A+E*E-E+B-C" leaves "-A-E-C".
  queue.drop_presses();
  EXPECT_EQ(frames(queue), std::vector<std::string>{"-A-E-C"});
}

}  // namespace
}  // namespace velmora
