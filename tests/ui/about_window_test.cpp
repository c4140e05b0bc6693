/*
 * Tests the About window and its hyperlink through the ImGui harness. The fixture draws the window
 * at a fixed place and size and records every address the link opens. It can also log a frame's
 * text to a buffer, so tests can check content by its order of appearance. Collapsible sections
 * are opened either by a real click or by writing their open state into the child area's storage.
 * A separate test compares the layout at two display scales.
 */
#include "ui/panels/about_window.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/imgui_harness.hpp"
#include "ui/widgets/hyperlink.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ImGuiHarness;
using ::testing::IsEmpty;
using ::testing::Not;

class AboutWindowTest : public ::testing::Test {
 protected:
  // One frame of the "About" window as the frame opens it, with the link going to `opened_`.
  void frame(bool log_text = false) { harness_.frame(drawing(log_text)); }

  // What that frame draws, for the harness to run.
  std::function<void()> drawing(bool log_text = false) {
    // Each frame gets the same lambda, so every frame draws the identical window.
    return [this, log_text] {
      ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
      ImGui::SetNextWindowSize(ImVec2(500.0f, 600.0f));
      ImGui::Begin("About");
      if (log_text) {
        ImGui::LogToBuffer(0);  // depth 0: logging must not open the sections by itself
      }
      about_window_ui(notices_, [&](std::string_view address) { opened_.emplace_back(address); });
      if (log_text) {
        // The buffer is copied before LogFinish ends the logging.
        logged_ = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
      }
      // about_ is taken while the window is current; licenses_area compares each child's parent
      // against it.
      about_ = ImGui::GetCurrentWindow();
      ImGui::End();
    };
  }

  // The scroll area inside the About window.
  ImGuiWindow* licenses_area() const {
    for (ImGuiWindow* window : GImGui->Windows) {
      // The first child window of About is taken to be the licences area.
      if (window->ParentWindow == about_ && (window->Flags & ImGuiWindowFlags_ChildWindow)) {
        return window;
      }
    }
    return nullptr;
  }

  void click(ImVec2 at) { harness_.click(at, drawing()); }

  ImGuiHarness harness_;
  WrappedTextLayout notices_;
  ImGuiWindow* about_ = nullptr;
  std::vector<std::string> opened_;
  std::string logged_;
};

TEST_F(AboutWindowTest, ShowsHeadingLinkAndDisclaimerWithSectionsClosed) {
  // The first frame lays the window out, and the second logs its text.
  frame();
  frame(true);
  // Each find starts after the previous hit, so the checks also require this order. If an earlier
  // text is missing, later finds start at npos and fail too.
  const std::size_t heading = logged_.find("Velmora 0.2.0");
  const std::size_t link = logged_.find("https://velmora.app", heading);
  const std::size_t disclaimer =
      logged_.find("Not affiliated with, endorsed by, or supported by Suunto", link);
  const std::size_t license = logged_.find("License", disclaimer);
  const std::size_t notices = logged_.find("Third-party licenses", license);
  EXPECT_NE(heading, std::string::npos);
  EXPECT_NE(link, std::string::npos);
  EXPECT_NE(disclaimer, std::string::npos);
  EXPECT_NE(license, std::string::npos);
  EXPECT_NE(notices, std::string::npos) << logged_;
  // A closed section logs none of its body, so the licence text is absent.
  EXPECT_THAT(logged_, Not(HasSubstr("Velmora License")));
  EXPECT_THAT(logged_, Not(HasSubstr("Dear ImGui")));
  EXPECT_THAT(opened_, IsEmpty());
}

TEST_F(AboutWindowTest, ScrollAreaFillsTheRestOfTheWindow) {
  frame();
  frame();
  const ImGuiWindow* area = licenses_area();
  ASSERT_NE(area, nullptr);
  // Within one unit, the area's bottom and right edges meet the window's content region.
  EXPECT_NEAR(area->Pos.y + area->Size.y, about_->ContentRegionRect.Max.y, 1.0f);
  EXPECT_NEAR(area->Pos.x + area->Size.x, about_->ContentRegionRect.Max.x, 1.0f);
}

TEST_F(AboutWindowTest, SectionsOpenToShowTheLicenceAndTheNotices) {
  frame();
  frame();
  ImGuiWindow* area = licenses_area();
  ASSERT_NE(area, nullptr);
  // The "License" header is the area's first item.
  const ImVec2 first = area->DC.CursorStartPos;
  // Clicks 20 units into the header, halfway down its frame height.
  click(ImVec2(first.x + 20.0f, first.y + ImGui::GetFrameHeight() * 0.5f));
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("Velmora License"));
  EXPECT_THAT(logged_, HasSubstr("1. Permission"));
  EXPECT_THAT(logged_, HasSubstr("\xe2\x80\xa2  use, copy, modify and merge the Software;"));
  EXPECT_THAT(logged_, Not(HasSubstr("Dear ImGui")));

  // Open the notices through the toolkit's own memory of the section, found by its id.
  area = licenses_area();
  // A tree node's open state is stored under its label hashed with the area's id as seed; setting
  // it to 1 opens the section on the next frame.
  area->DC.StateStorage->SetInt(ImHashStr("Third-party licenses", 0, area->ID), 1);
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("Dear ImGui"));
  EXPECT_THAT(opened_, IsEmpty());
}

TEST_F(AboutWindowTest, LicenceAndNoticesWrapAtTheAreasWidth) {
  frame();
  frame();
  ImGuiWindow* area = licenses_area();
  ASSERT_NE(area, nullptr);
  area->DC.StateStorage->SetInt(ImHashStr("License", 0, area->ID), 1);
  area->DC.StateStorage->SetInt(ImHashStr("Third-party licenses", 0, area->ID), 1);
  frame();
  frame();
  area = licenses_area();
  // Vertices in the text colour are counted as glyph corners. Each glyph quad has four, so more
  // than 1000 means over 250 glyphs.
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  float widest = 0.0f;
  std::size_t glyph_corners = 0;
  for (const ImDrawVert& vertex : area->DrawList->VtxBuffer) {
    if (vertex.col == text) {
      widest = std::max(widest, vertex.pos.x);
      ++glyph_corners;
    }
  }
  EXPECT_GT(glyph_corners, 1000u);
  // The rightmost text vertex stays within one unit of the area's content edge, which shows the
  // text wraps there.
  EXPECT_LE(widest, area->ContentRegionRect.Max.x + 1.0f);
}

TEST(AboutWindowScale, EverythingAboveTheLicencesScalesWithTheDisplay) {
  // From the top of the window's content to the licences area: the heading, the link, the
  // disclaimer, the space and their spacing, all in points.
  const auto licences_top = [](float scale) {
    // The display size scales with the factor, so the window fits at both scales.
    ImGuiHarness harness(640.0f * scale, 720.0f * scale, scale);
    float offset = 0.0f;
    WrappedTextLayout notices;
    const auto body = [&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(500.0f * scale, 600.0f * scale));
      ImGui::Begin("About");
      const float top = ImGui::GetCursorScreenPos().y;
      about_window_ui(notices, [](std::string_view) {});
      // GetItemRectMin after about_window_ui gives the top of the last item drawn.
      offset = ImGui::GetItemRectMin().y - top;  // the licences area is the last item
      ImGui::End();
    };
    harness.frame(body);
    harness.frame(body);
    return offset;
  };
  const float at_one = licences_top(1.0f);
  EXPECT_GT(at_one, 40.0f);
  // At scale 2 the offset must double within one unit; for example, 48 must become 96 give or take
  // 1.
  EXPECT_NEAR(licences_top(2.0f), 2.0f * at_one, 1.0f);
}

class HyperlinkTest : public ::testing::Test {
 protected:
  void frame() {
    harness_.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("About");
      hyperlink_ui("https://velmora.app",
                   [&](std::string_view address) { opened_.emplace_back(address); });
      link_ = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      ImGui::End();
    });
  }

  ImGuiHarness harness_;
  ImRect link_;
  std::vector<std::string> opened_;
};

TEST_F(HyperlinkTest, ClickOpensTheAddressOnce) {
  frame();
  const ImVec2 centre = link_.GetCenter();
  // The hand cursor only shows after a frame with the pointer over the link.
  harness_.move_mouse(centre.x, centre.y);
  frame();
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  harness_.press();
  frame();
  harness_.release();
  // One more frame runs after the release, and the address must still have opened exactly once.
  frame();
  frame();
  EXPECT_THAT(opened_, ElementsAre("https://velmora.app"));
}

TEST_F(HyperlinkTest, PressThatEndsElsewhereOpensNothing) {
  frame();
  const ImVec2 centre = link_.GetCenter();
  harness_.move_mouse(centre.x, centre.y);
  frame();
  harness_.press();
  frame();
  // The pointer leaves the link while the button is held, so the release happens off it.
  harness_.move_mouse(centre.x, centre.y + 200.0f);
  frame();
  EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  harness_.release();
  frame();
  // A release off the link opens nothing.
  EXPECT_THAT(opened_, IsEmpty());
}

}  // namespace
}  // namespace velmora
