// The loop the window runs after each event, in a real Dear ImGui context: through the
// harness, which drives it as the window does, and through a screen of the test's own that
// notes what the loop asks of it.
#include "ui/window/frame_settling.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <imgui.h>

#include "support/imgui_harness.hpp"
#include "ui/text/text_styles.hpp"
#include "ui/window/shown_frame.hpp"

namespace velmora {
namespace {

using testing::ImGuiHarness;

constexpr ImWchar kNight = 0x591C;  // 夜

// A still window with a line of text.
void small_window(const char* text = "Nothing to see") {
  ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
  ImGui::SetNextWindowSize(ImVec2(200.0f, 120.0f));
  ImGui::Begin("Still", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
  ImGui::TextUnformatted(text);
  ImGui::End();
}

struct PressCase {
  const char* name;
  int button;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
};

class PressLetGoAtOnce : public ::testing::TestWithParam<PressCase> {};

// Only the left button grabs a window; a press of another changes neither what is drawn nor
// what the toolkit holds, so only the button itself can keep the window drawing. Were it to
// wait, the toolkit would go on seeing the button held until some other event came.
TEST_P(PressLetGoAtOnce, IsSeenLetGoBeforeTheWindowWaits) {
  const PressCase& c = GetParam();
  ImGuiHarness harness;
  harness.move_mouse(100.0f, 100.0f);
  bool seen_down = false;
  const auto body = [&] {
    small_window();
    seen_down = seen_down || ImGui::IsMouseDown(c.button);
  };
  harness.settle(body);
  // Press and release come in one batch of events, taken after the wake-up's first frame.
  bool pressed = false;
  const auto click = [&] {
    if (!pressed) {
      harness.press(c.button);
      harness.release(c.button);
      pressed = true;
    }
  };
  const int frames = harness.settle(body, kMaxFramesPerWake, click);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(seen_down);  // as the backend shows a press let go before the next frame
  EXPECT_LT(frames, kMaxFramesPerWake);  // it settled, not just stopped
  EXPECT_FALSE(ImGui::GetIO().MouseDown[c.button]);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PressLetGoAtOnce,
                         ::testing::Values(PressCase{"right", 1}, PressCase{"middle", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen that notes what the loop does with it. Its mouse buttons are as the toolkit saw
// them last; key events wait until handed over, one a frame.
class NotingScreen final : public FrameHost {
 public:
  explicit NotingScreen(std::function<void()> body) : body_(std::move(body)) {}

  void lay_out_frame() override {
    if (keys_waiting > 0) {
      --keys_waiting;
    }
    ImGui::NewFrame();
    body_();
    ImGui::Render();
    laid_out_after_uploads_ = atlas_uploads;
  }
  void show_frame() override {
    ++shown;
    shown_after_uploads = laid_out_after_uploads_;
  }
  void frame_done() override {}
  void fonts_rebuilt() override {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ++atlas_uploads;
  }
  bool button_down(int button) const override { return ImGui::GetIO().MouseDown[button]; }
  bool key_events_waiting() const override { return keys_waiting > 0; }
  bool take_events() override { return true; }

  int keys_waiting = 0;
  int shown = 0;
  int atlas_uploads = 0;
  int shown_after_uploads = -1;  // how many uploads came before the frame last shown

 private:
  std::function<void()> body_;
  int laid_out_after_uploads_ = 0;
};

TEST(SettleFrames, HandsOverEveryWaitingKeyEventBeforeTheWindowWaits) {
  ImGuiHarness harness;
  NotingScreen screen([] { small_window(); });
  ShownFrame on_screen;
  settle_frames(screen, on_screen);
  screen.keys_waiting = 3;  // a tap of one key twice over: press, release, press
  const WakeReport wake = settle_frames(screen, on_screen);
  EXPECT_EQ(screen.keys_waiting, 0);
  EXPECT_LT(wake.frames, kMaxFramesPerWake);
}

// Drawing is most of a frame's cost, so a frame the screen shows already is not drawn again;
// anything that may have cost the screen its pixels has the next frame drawn after all.
TEST(SettleFrames, DrawsOnlyFramesTheScreenDoesNotShowYet) {
  ImGuiHarness harness;
  const char* text = "first";
  NotingScreen screen([&] { small_window(text); });
  ShownFrame on_screen;
  const WakeReport first = settle_frames(screen, on_screen);
  EXPECT_EQ(first.shown, 1);  // of two frames alike, the second is on screen already
  EXPECT_EQ(settle_frames(screen, on_screen).shown, 0);
  text = "second";
  EXPECT_EQ(settle_frames(screen, on_screen).shown, 1);
  on_screen.forget();  // an expose
  EXPECT_EQ(settle_frames(screen, on_screen).shown, 1);
  EXPECT_EQ(screen.shown, 3);
}

TEST(SettleFrames, LeavesAFrameOnScreenWithTheGlyphsItAskedFor) {
  ImGuiHarness harness;
  NotingScreen screen([] {
    want_glyphs("夜");
    small_window("夜");
  });
  ShownFrame on_screen;
  const WakeReport wake = settle_frames(screen, on_screen);
  EXPECT_LT(wake.frames, kMaxFramesPerWake);
  EXPECT_FALSE(fonts_need_rebuild());
  EXPECT_NE(text_styles().body->FindGlyphNoFallback(kNight), nullptr);
  EXPECT_EQ(screen.atlas_uploads, 1);
  EXPECT_EQ(screen.shown_after_uploads, 1);
}

}  // namespace
}  // namespace velmora
