// What the window's two kinds of combo box show: the headphones box in the picker row, and a
// playlist's order box with its popup, opened by the pointer as a user opens it. Texts are
// read back from the glyphs the frames paint.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/drawn_text.hpp"
#include "support/headphones_fixture.hpp"
#include "support/imgui_harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using testing::drawn_texts;
using testing::DrawnText;
using ::testing::ElementsAre;
using testing::find_text;
using testing::ImGuiHarness;
using testing::make_headphones;
using ::testing::Not;
using testing::TempDir;
using testing::texts_of;

// Builds a headphones folder in temp_, runs whole frames of the window on app_, and reads texts
// back from the draw lists.
class ComboTexts : public ::testing::Test {
 protected:
  std::function<void()> body() {
    // One frame of the whole window. settle and click both use it, so they run the same update.
    return [this] { update(app_); };
  }
  void settle() { harness_.settle(body()); }
  void click(const DrawnText& text) {
    // Clicks the middle of the text, then settles, so the texts read next show what the click did.
    harness_.click(text.rect.GetCenter(), body());
    settle();
  }

  static std::vector<DrawnText> texts_in(const ImGuiWindow* window) {
    return window != nullptr ? drawn_texts(*window->DrawList) : std::vector<DrawnText>{};
  }
  static ImGuiWindow* central() { return ImGuiHarness::window(kCentralPanelName); }
  // Everything the last frame painted, in every window.
  static std::vector<DrawnText> frame_texts() { return drawn_texts(*ImGui::GetDrawData()); }

  // The texts painted inside the headphones box: on the picker row, between its label and
  // the "Refresh" button.
  static std::vector<std::string> headphones_box_texts() {
    const std::vector<DrawnText> row = texts_in(central());
    const DrawnText* label = find_text(row, "Headphones:");
    const DrawnText* refresh = find_text(row, "Refresh");
    // ADD_FAILURE records the failure without returning from the test, so the caller's matcher
    // still runs, on an empty list.
    if (label == nullptr || refresh == nullptr) {
      ADD_FAILURE() << ::testing::PrintToString(texts_of(row));
      return {};
    }
    std::vector<std::string> inside;
    for (const DrawnText& text : row) {
      const float middle = text.rect.GetCenter().y;
      // A text counts as inside the box when it lies between the label's right edge and Refresh's
      // left edge, and its vertical middle falls within the label's height.
      if (text.rect.Min.x > label->rect.Max.x && text.rect.Max.x < refresh->rect.Min.x &&
          middle > label->rect.Min.y && middle < label->rect.Max.y) {
        inside.push_back(text.text);
      }
    }
    return inside;
  }

  TempDir temp_;
  ImGuiHarness harness_;
  App app_;
};

// --- The headphones box ------------------------------------------------------------------

struct ShownCase {
  const char* name;
  bool found;
  bool open;
  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class HeadphonesBox : public ComboTexts, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(HeadphonesBox, ShowsChooseUntilHeadphonesAreOpenAndThenTheirPath) {
  const fs::path root = make_headphones(temp_, "AQUA", {"Rock/a.mp3"});
  if (GetParam().found) {
    app_.candidates = {root};
  }
  if (GetParam().open) {
    open_headphones(app_, root);
    ASSERT_TRUE(app_.headphones);
  }
  settle();
  if (GetParam().open) {
    // Once open, the box shows the full path from root.string(), and "choose…" appears nowhere in
    // the panel.
    EXPECT_THAT(headphones_box_texts(), ElementsAre(root.string()));
    EXPECT_THAT(texts_of(texts_in(central())), Not(Contains("choose…")));
  } else {
    EXPECT_THAT(headphones_box_texts(), ElementsAre("choose…"));
  }
}

// browsed_not_found opens a folder that is not among the candidates, and the box still shows its
// path.
INSTANTIATE_TEST_SUITE_P(States, HeadphonesBox,
                         ::testing::Values(ShownCase{"none_found", false, false},
                                           ShownCase{"found_none_open", true, false},
                                           ShownCase{"open", true, true},
                                           ShownCase{"browsed_not_found", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The order popup ---------------------------------------------------------------------

struct OrderCase {
  const char* name;
  SortOrder order;
  const char* label;
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class OrderPopup : public ComboTexts, public ::testing::WithParamInterface<OrderCase> {
 protected:
  // Rock is the only folder, so it is playlist 0. at throws if there are no playlists, and
  // std::get throws if the plan holds a FileError.
  PlaylistPlan& rock() { return std::get<Plan>(*app_.plan).playlists.at(0); }
};

// The texts whose middle lies in the rectangle of the vertices painted in `colour`.
std::vector<std::string> texts_under(const ImDrawList& list, ImU32 colour,
                                     const std::vector<DrawnText>& texts) {
  // The rectangle starts inverted, so the first Add sets both corners. If no vertex has the
  // colour, it stays inverted, Contains is false for every point, and the list comes back empty.
  ImRect painted(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const ImDrawVert& vertex : list.VtxBuffer) {
    if (vertex.col == colour) {
      painted.Add(vertex.pos);
    }
  }
  std::vector<std::string> under;
  for (const DrawnText& text : texts) {
    if (painted.Contains(text.rect.GetCenter())) {
      under.push_back(text.text);
    }
  }
  return under;
}

TEST_P(OrderPopup, ListsTheFiveOrdersTopToBottomWithTheChosenOneMarked) {
  // The songs are made b before a, so the name orders and the custom order all differ.
  open_headphones(app_, make_headphones(temp_, "AQUA", {"Rock/b.mp3", "Rock/a.mp3"}));
  ASSERT_TRUE(app_.plan && std::holds_alternative<Plan>(*app_.plan));
  rock().order = GetParam().order;
  // custom_order is set in every row, so the Custom entry has an order behind it whichever order
  // is chosen.
  rock().custom_order = std::vector<std::size_t>{1, 0};
  settle();

  const std::vector<DrawnText> closed = frame_texts();
  const DrawnText* header = find_text(closed, "Rock (2 songs)");
  ASSERT_NE(header, nullptr) << ::testing::PrintToString(texts_of(closed));
  // The closed frame shows the header but no "Order:" row; clicking the header brings that row up.
  click(*header);
  const std::vector<DrawnText> opened = frame_texts();
  const DrawnText* order = find_text(opened, "Order:");
  ASSERT_NE(order, nullptr) << ::testing::PrintToString(texts_of(opened));
  // The box shows the chosen order, right of its label.
  const auto box = std::find_if(opened.begin(), opened.end(), [&](const DrawnText& text) {
    // The box's text is the first text right of "Order:" that overlaps it vertically.
    return text.rect.Min.x > order->rect.Max.x && text.rect.Min.y < order->rect.Max.y &&
           text.rect.Max.y > order->rect.Min.y;
  });
  ASSERT_NE(box, opened.end()) << ::testing::PrintToString(texts_of(opened));
  EXPECT_EQ(box->text, GetParam().label);
  click(*box);

  const ImGuiWindow* popup = ImGuiHarness::combo_popup();
  ASSERT_NE(popup, nullptr);
  std::vector<DrawnText> entries = texts_in(popup);
  // The entries are sorted by their top edge, so the check follows what the user sees from top to
  // bottom, not the order of drawing.
  std::stable_sort(entries.begin(), entries.end(), [](const DrawnText& a, const DrawnText& b) {
    return a.rect.Min.y < b.rect.Min.y;
  });
  EXPECT_THAT(texts_of(entries),
              ElementsAre("Name (A to Z)", "Name (Z to A)", "Date modified (newest first)",
                          "Date modified (oldest first)", "Custom"));
  // The chosen entry sits on a background in the header colour, and exactly one text lies under
  // it.
  EXPECT_THAT(texts_under(*popup->DrawList, ImGui::GetColorU32(ImGuiCol_Header), entries),
              ElementsAre(GetParam().label));
  EXPECT_EQ(rock().order, GetParam().order);  // opening the popup chose nothing
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderPopup,
    ::testing::Values(OrderCase{"a_to_z", SortOrder::NameAToZ, "Name (A to Z)"},
                      OrderCase{"z_to_a", SortOrder::NameZToA, "Name (Z to A)"},
                      OrderCase{"newest", SortOrder::NewestFirst, "Date modified (newest first)"},
                      OrderCase{"oldest", SortOrder::OldestFirst, "Date modified (oldest first)"},
                      OrderCase{"custom", SortOrder::Custom, "Custom"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
