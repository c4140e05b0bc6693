/*
 * Tests the plan list in two layers. First, table tests check its pure helpers: the drop gap, the
 * drop area, the visible drop spot, the insertion line height, the drag payload bytes and the row
 * and order labels. Then PlanListTest draws playlist_plans_ui inside a real ImGui window through
 * ImGuiHarness. A layout observer records the screen rectangle of every header, row, combo and
 * popup entry. The harness presses, moves and releases the pointer, and the tests read the result
 * back from the draw data's vertex colours, the logged text and the playlists_ the list edits.
 * Each helper finds its targets in the rectangles of the frame before it, so every drag or click
 * is preceded by at least one frame.
 */
#include "ui/panels/plan_list.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "playlists/song_order.hpp"
#include "support/imgui_harness.hpp"
#include "ui/panels/drag_payload.hpp"
#include "ui/panels/drop_target.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::ImGuiHarness;

// Quiet NaN compares false with every number. The tests use it to check that a pointer with no
// coordinates yields gap 0 or no drop at all, rather than a gap taken from the comparisons.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The look's selection stroke, which the insertion line is painted with.
constexpr ImU32 kSelectionStroke = IM_COL32(192, 222, 255, 255);

// ---- The pure parts: gap, drop area, line height, payload bytes -------------------------

// Three rows of 13 points with 4 points between them, as the default style lays them out.
const std::vector<RowExtent> kRows = {{100.0f, 113.0f}, {117.0f, 130.0f}, {134.0f, 147.0f}};

TEST(DropGap, CountsRowCentresStrictlyAboveThePointer) {
  struct Case {
    float y;
    std::size_t gap;
  };
  const Case cases[] = {
      {-1000.0f, 0},  // far above
      {100.0f, 0},    // top edge of row 0
      {106.4f, 0},    // just above row 0's centre
      {106.5f, 0},    // exactly on row 0's centre: not counted
      {106.6f, 1},    // just below it
      {115.0f, 1},    // in the spacing between rows 0 and 1
      {123.5f, 1},    // exactly on row 1's centre
      {132.0f, 2},    // in the spacing between rows 1 and 2
      {140.6f, 3},    // below the last centre
      {147.0f, 3},    // bottom edge
      {5000.0f, 3},   // far below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_gap(kRows, c.y), c.gap) << "y = " << c.y;
  }
  // A NaN pointer is below no centre, so no row is counted.
  EXPECT_EQ(drop_gap(kRows, kNaN), 0u);
}

// Each row counts by its own centre, whatever its height. The tall row spans 117 to 169, so its
// centre is at 143. A pointer at 150 has passed the centres 106.5 and 143 and gets gap 2, and the
// line for gap g sits at the bottom of row g - 1, here at 169.
TEST(DropGap, RowsOfDifferentHeightsCountByTheirOwnCentres) {
  // A one-line row, a name wrapped over four lines, a one-line row.
  const std::vector<RowExtent> rows = {{100.0f, 113.0f}, {117.0f, 169.0f}, {173.0f, 186.0f}};
  struct Case {
    float y;
    std::size_t gap;
    float line;
  };
  const Case cases[] = {
      {110.0f, 1, 113.0f},  // below the short row's centre
      {130.0f, 1, 113.0f},  // in the tall row's upper half
      {143.0f, 1, 113.0f},  // exactly on the tall row's centre
      {150.0f, 2, 169.0f},  // in its lower half
      {171.0f, 2, 169.0f},  // in the spacing below it
      {180.0f, 3, 186.0f},  // below the last centre
  };
  for (const Case& c : cases) {
    const std::size_t gap = drop_gap(rows, c.y);
    EXPECT_EQ(gap, c.gap) << "y = " << c.y;
    // The insertion line is checked against the gap just computed, so a wrong gap and a wrong line
    // height are reported on the same case.
    EXPECT_EQ(insertion_line_y(rows, gap), c.line) << "y = " << c.y;
  }
  // The drop area's top and bottom come from the first row's top and the last row's bottom,
  // whatever the heights of the rows in between.
  const DropArea area = drop_area(0.0f, 500.0f, rows);
  EXPECT_EQ(area.top, 100.0f);
  EXPECT_EQ(area.bottom, 186.0f);
}

// At 2^24 adjacent floats are 2 apart. The sum 33554434 lies halfway between the floats 33554432
// and 33554436 and rounds to even, 33554432, so the centre is 16777216, the row's own top. The
// test takes the centre from the same float expression, so it checks that drop_gap compares
// against exactly that value.
TEST(DropGap, CentreIsComputedInSinglePrecision) {
  // (top + bottom) * 0.5 rounds in float; the pointer exactly on that value is not below it.
  const std::vector<RowExtent> rows = {{16777216.0f, 16777218.0f}};
  const float centre = (rows[0].top + rows[0].bottom) * 0.5f;
  EXPECT_EQ(drop_gap(rows, centre), 0u);
  // The next float above that centre is 16777218, which lies strictly below the pointer's side of
  // the centre, so the row counts.
  EXPECT_EQ(drop_gap(rows, std::nextafter(centre, 1e9f)), 1u);
}

// Left and right come from the body edges passed in, top and bottom from the rows.
// drop_area_contains includes all four edges, so both corners count as inside, and it rejects NaN
// on either axis.
TEST(DropArea, SpansTheBodyWidthAndTheRows) {
  const DropArea area = drop_area(10.0f, 300.0f, kRows);
  EXPECT_EQ(area.left, 10.0f);
  EXPECT_EQ(area.right, 300.0f);
  EXPECT_EQ(area.top, 100.0f);
  EXPECT_EQ(area.bottom, 147.0f);

  struct Case {
    float x;
    float y;
    bool inside;
  };
  const Case cases[] = {
      {150.0f, 120.0f, true},   // over a row
      {10.0f, 100.0f, true},    // top-left corner
      {300.0f, 147.0f, true},   // bottom-right corner
      {299.0f, 115.0f, true},   // beside the rows, in the spacing
      {9.9f, 120.0f, false},    // left of the body
      {300.1f, 120.0f, false},  // right of the body
      {150.0f, 99.9f, false},   // above row 0
      {150.0f, 147.1f, false},  // below the last row
      {kNaN, 120.0f, false},   {150.0f, kNaN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_area_contains(area, c.x, c.y), c.inside) << c.x << ", " << c.y;
  }
}

// The test expects visible_drop_spot to give a gap only when four things hold: the pointer is in
// the drop area, the pointer is in the visible rectangle, the right edge counts as inside, and the
// insertion line for that gap lies within the visible height. The line is painted from line_y
// downwards for the given thickness. For example, y = 142 is past row 2's centre at 140.5, which
// gives gap 3 with its line at 147, below the cut at 144, so there is no drop. y = 140 gives gap 2
// with its line at 130, which is in view.
TEST(VisibleDropSpot, DropsOnlyWhereTheLineCanBeSeen) {
  // The list is seen from 105 to 144 and from x 0 to 250: row 0 is cut at its top, row 2
  // (134 to 147, centre 140.5) at its bottom. The line is 1 point thick, painted from its
  // height downwards.
  const DropArea visible{0.0f, 250.0f, 105.0f, 144.0f};
  struct Case {
    const char* name;
    float x;
    float y;
    std::optional<std::size_t> gap;
  };
  const Case cases[] = {
      {"in view, between rows 0 and 1", 100.0f, 115.0f, 1},
      {"in view, in row 1's lower half", 100.0f, 125.0f, 2},
      {"in the cut row 2's upper half", 100.0f, 140.0f, 2},
      {"in the cut row 2's lower half: its line would be below the cut", 100.0f, 142.0f,
       std::nullopt},
      {"on the visible bottom edge, the same", 100.0f, 144.0f, std::nullopt},
      {"below the visible part, inside the rows", 100.0f, 145.0f, std::nullopt},
      {"far below, on what follows the list", 100.0f, 600.0f, std::nullopt},
      {"in the cut row 0 below its centre: its line at its bottom is in view", 100.0f, 108.0f, 1},
      {"in the cut row 0 above its centre: its line at its top is not", 100.0f, 106.0f,
       std::nullopt},
      {"above the visible part, inside row 0", 100.0f, 101.0f, std::nullopt},
      {"in view but right of the visible part", 280.0f, 120.0f, std::nullopt},
      {"on the visible right edge", 250.0f, 120.0f, 1},
  };
  for (const Case& c : cases) {
    const std::optional<DropSpot> spot =
        visible_drop_spot(kRows, 10.0f, 300.0f, visible, 1.0f, c.x, c.y);
    // This is an ASSERT rather than an EXPECT so that a case with the wrong presence stops before
    // spot is dereferenced.
    ASSERT_EQ(spot.has_value(), c.gap.has_value()) << c.name;
    if (spot) {
      EXPECT_EQ(spot->gap, *c.gap) << c.name;
      // A spot's line_y must be the same height insertion_line_y gives for its gap, so the painted
      // line and the drop agree.
      EXPECT_EQ(spot->line_y, insertion_line_y(kRows, *c.gap)) << c.name;
    }
  }
  // Row 0's top edge in view: the line there shows, and with room for a 2-point line at the
  // bottom of row 1 but not for one below row 2.
  const DropArea whole{0.0f, 500.0f, 100.0f, 148.0f};
  // y = 100 is above row 0's centre, so the gap is 0 and its line at 100 sits on the visible top
  // edge.
  EXPECT_EQ(visible_drop_spot(kRows, 10.0f, 300.0f, whole, 1.0f, 50.0f, 100.0f)->gap, 0u);
  // y = 128 is past row 1's centre at 123.5, which gives gap 2 with its line at 130. A 2-point
  // line there ends at 132, within the bottom at 148.
  EXPECT_EQ(visible_drop_spot(kRows, 10.0f, 300.0f, whole, 2.0f, 50.0f, 128.0f)->gap, 2u);
  // y = 146 gives gap 3 with its line at 147. A 2-point line would end at 149, past the visible
  // bottom at 148.
  EXPECT_FALSE(visible_drop_spot(kRows, 10.0f, 300.0f, whole, 2.0f, 50.0f, 146.0f));
  // A section scrolled wholly out of view takes no drop anywhere.
  const DropArea elsewhere{0.0f, 500.0f, 400.0f, 600.0f};
  // The pointer at 120 is over the rows but outside the visible part. At 450 below it is visible
  // but over no row, so both give no drop.
  EXPECT_FALSE(visible_drop_spot(kRows, 10.0f, 300.0f, elsewhere, 1.0f, 50.0f, 120.0f));
  EXPECT_FALSE(visible_drop_spot(kRows, 10.0f, 300.0f, elsewhere, 1.0f, 50.0f, 450.0f));
  EXPECT_FALSE(visible_drop_spot(kRows, 10.0f, 300.0f, visible, 1.0f, kNaN, 120.0f));
}

// Gap 0 takes row 0's top, and each later gap takes the bottom of the row above it. These are the
// heights the drop tests compare against.
TEST(InsertionLine, SitsAtTheTopOfRowZeroOrTheBottomOfTheRowAbove) {
  EXPECT_EQ(insertion_line_y(kRows, 0), 100.0f);
  EXPECT_EQ(insertion_line_y(kRows, 1), 113.0f);
  EXPECT_EQ(insertion_line_y(kRows, 2), 130.0f);
  EXPECT_EQ(insertion_line_y(kRows, 3), 147.0f);
}

// Each payload must survive encode and decode unchanged. The cases cover an empty folder, a folder
// with an embedded NUL and hash marks (hence the explicit length 6), multi-byte UTF-8, and the
// largest size_t row.
TEST(DragPayloadBytes, RoundTripAndRejectShortData) {
  const DragPayload cases[] = {
      {"Rock", 0},
      {"", 7},
      {std::string("a\0b##c", 6), 123456789},
      {"Ünïcode ♫", std::numeric_limits<std::size_t>::max()},
  };
  for (const DragPayload& payload : cases) {
    const std::optional<DragPayload> back = decode_drag_payload(encode_drag_payload(payload));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->folder, payload.folder);
    EXPECT_EQ(back->from_row, payload.from_row);
  }
  // Empty and seven-byte inputs are too short to hold a payload, and decoding them must give
  // nullopt rather than a made-up row.
  EXPECT_FALSE(decode_drag_payload("").has_value());
  EXPECT_FALSE(decode_drag_payload("1234567").has_value());
}

// The zero-based row becomes a one-based number, right-aligned to three characters and followed by
// ". " and the name. Wider numbers are not cut: row 999 gives "1000." and row 12344 gives
// "12345.".
TEST(SongRowLabel, RightAlignsTheNumberInThreeCharacters) {
  struct Case {
    std::size_t row;
    std::string label;
  };
  const Case cases[] = {
      {0, "  1. song.mp3"},    {9, " 10. song.mp3"},       {998, "999. song.mp3"},
      {999, "1000. song.mp3"}, {12344, "12345. song.mp3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(song_row_label(c.row, "song.mp3"), c.label);
  }
}

// choose_order finds a popup entry by the enum's integer value. This table, in enum order, matches
// the order of the labels the combo lists.
TEST(SortOrderLabels, InValueOrder) {
  EXPECT_EQ(sort_order_label(SortOrder::NameAToZ), "Name (A to Z)");
  EXPECT_EQ(sort_order_label(SortOrder::NameZToA), "Name (Z to A)");
  EXPECT_EQ(sort_order_label(SortOrder::NewestFirst), "Date modified (newest first)");
  EXPECT_EQ(sort_order_label(SortOrder::OldestFirst), "Date modified (oldest first)");
  EXPECT_EQ(sort_order_label(SortOrder::Custom), "Custom");
}

// ---- The plan list in a real ImGui context ----------------------------------------------

PlaylistPlan make_playlist(std::string folder, const std::vector<std::string>& names) {
  // A fixed sort_id and playlist_id give every built playlist the same ids. The test for a new
  // plan changes playlist_id by hand where it needs them to differ.
  PlaylistPlan playlist;
  playlist.sort_id = "00000002";
  playlist.playlist_id = "0badf00d";
  playlist.folder = std::move(folder);
  // Each song's time is one fixed step later than the song before it. Oldest first is therefore
  // the order given, and newest first is that order reversed.
  FileTime time = 130000000000000000;
  for (const std::string& name : names) {
    playlist.songs.push_back(Song{name, "idx", "key", time});
    time += 10000000;
  }
  return playlist;
}

// Maps song_order's positions to names, which is the order the list shows. Tests use it to check
// an order change or a drop without reading the drawing.
std::vector<std::string> displayed_names(const PlaylistPlan& playlist) {
  std::vector<std::string> names;
  for (std::size_t position : song_order(playlist)) {
    names.push_back(playlist.songs[position].name);
  }
  return names;
}

// One observer report: which section, what kind of item, its index (a row, or an order entry's
// enum value) and its screen rectangle.
struct SeenItem {
  std::string folder;
  PlanListItem item;
  std::size_t index;
  ImRect rect;
};

class PlanListTest : public ::testing::Test {
 protected:
  // Every item the list reports in a frame is appended to seen_. The observer is a member, so it
  // lives as long as the fixture, and the destructor clears the registration before the member
  // goes.
  PlanListTest() {
    observer_ = [this](std::string_view folder, PlanListItem item, std::size_t index, ImVec2 min,
                       ImVec2 max) {
      seen_.push_back(SeenItem{std::string(folder), item, index, ImRect(min, max)});
    };
    observe_plan_list_layout(&observer_);
  }
  ~PlanListTest() override { observe_plan_list_layout(nullptr); }

  // One frame of a window filling the display with the plan list in a scroll area, as the
  // central panel draws it.
  void frame(bool log_text = false) { harness_.frame(drawing(log_text)); }

  // What that frame draws, for the harness to run.
  std::function<void()> drawing(bool log_text = false) {
    return [this, log_text] {
      // Clearing at the start of each frame leaves seen_ holding only the layout of the last frame
      // drawn, which is what rect and rows search.
      seen_.clear();
      const ImGuiIO& io = ImGui::GetIO();
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove;
      // Without this flag, a click into the list would raise this window above the Cover window,
      // and the cover would no longer be in front of the list.
      if (cover_) {
        flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;  // as the central panel, under About
      }
      // The window's name "Velmora" is also how the scrolling tests find the list's child window
      // afterwards.
      ImGui::Begin("Velmora", nullptr, flags);
      if (log_text) {
        ImGui::LogToBuffer(0);  // depth 0: logging must not open the sections by itself
      }
      // A height of 0 lets the child fill the rest of the window. The tests that need a cut list
      // set list_height_ to 300.
      ImGui::BeginChild("plans", ImVec2(0.0f, list_height_));
      playlist_plans_ui(playlists_, cache_);
      // The clip rectangle is read while the child is still the current window, so list_clip_ is
      // the scroll area's visible region and not the outer window's.
      list_clip_ = ImGui::GetCurrentWindow()->ClipRect;
      ImGui::EndChild();
      if (log_text) {
        // The buffer is copied before LogFinish, so logged_ holds this frame's text.
        logged_ = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
      }
      // Read while the frame is still open. A payload still present in the frame after a drop
      // means the drag outlived the release.
      payload_at_end_ = ImGui::GetDragDropPayload() != nullptr;
      ImGui::End();
      // The cover is begun after the list's window so that it is drawn in front of the list at the
      // same place.
      if (cover_) {
        ImGui::SetNextWindowPos(cover_->Min);
        ImGui::SetNextWindowSize(cover_->GetSize());
        ImGui::Begin("Cover", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::End();
      }
    };
  }

  // Returns the first item of that folder, kind and index in the last frame, or nullopt when the
  // frame did not lay it out, for example the rows of a closed section.
  std::optional<ImRect> rect(const std::string& folder, PlanListItem item,
                             std::size_t index = 0) const {
    for (const SeenItem& seen : seen_) {
      if (seen.folder == folder && seen.item == item && seen.index == index) {
        return seen.rect;
      }
    }
    return std::nullopt;
  }

  // Collects the folder's rows in the order they were reported. The tests index the result as the
  // row number shown.
  std::vector<ImRect> rows(const std::string& folder) const {
    std::vector<ImRect> found;
    for (const SeenItem& seen : seen_) {
      if (seen.folder == folder && seen.item == PlanListItem::SongRow) {
        found.push_back(seen.rect);
      }
    }
    return found;
  }

  void click(ImVec2 at) {
    harness_.click(at, drawing());
    frame();  // popups opened by the click lay out their entries in the next frame
  }

  // Draws one frame first so the header's rectangle exists. It clicks the header only when no rows
  // were reported, so calling it on an open section does not close it.
  void open_section(const std::string& folder) {
    frame();
    if (!rows(folder).empty()) {
      return;  // open already
    }
    const std::optional<ImRect> header = rect(folder, PlanListItem::SectionHeader);
    ASSERT_TRUE(header.has_value()) << folder;
    click(header->GetCenter());
    // A section that is open reports its rows, so an empty result after the click means the click
    // missed or toggled nothing.
    ASSERT_FALSE(rows(folder).empty()) << folder << " did not open";
  }

  void choose_order(const std::string& folder, SortOrder order) {
    const std::optional<ImRect> combo = rect(folder, PlanListItem::OrderCombo);
    ASSERT_TRUE(combo.has_value());
    click(combo->GetCenter());
    const std::optional<ImRect> entry =
        rect(folder, PlanListItem::OrderEntry, static_cast<std::size_t>(order));
    ASSERT_TRUE(entry.has_value()) << "the order popup did not open";
    click(entry->GetCenter());
  }

  // Presses on a row, moves far enough to start a drag, then moves to `to` and stays there
  // for one frame. The caller releases.
  void drag_to(ImVec2 from, ImVec2 to) {
    // Each step has its own frame. ImGui first sees the pointer hover the row, then the press on
    // it, then a move of 5 and 40 points, well past the drag threshold, and only then the target.
    // Without the hover frame the press would not land on the row's item.
    harness_.move_mouse(from.x, from.y);
    frame();
    harness_.press();
    frame();
    harness_.move_mouse(from.x + 5.0f, from.y + 40.0f);
    frame();
    harness_.move_mouse(to.x, to.y);
    frame();
  }

  // The frame after the release is where the drop takes effect. Tests read playlists_ only after
  // it.
  void release(int button = 0) {
    harness_.release(button);
    frame();
  }

  // Heights at which the last frame painted something in the insertion line's colour.
  std::vector<float> line_heights() const {
    std::vector<float> heights;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i) {
      const ImDrawList* list = data->CmdLists[i];
      // Vertex heights include the line's anti-aliasing fringe. Callers therefore compare each
      // height with a tolerance rather than exactly.
      for (const ImDrawVert& vertex : list->VtxBuffer) {
        if (vertex.col == kSelectionStroke) {
          heights.push_back(vertex.pos.y);
        }
      }
    }
    return heights;
  }

  // The corners of the glyphs the last frame painted on the top layer (the dragged row).
  static std::vector<ImVec2> top_layer_glyphs() {
    std::vector<ImVec2> corners;
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    for (const ImDrawVert& vertex : ImGui::GetForegroundDrawList()->VtxBuffer) {
      if (vertex.col == text) {
        corners.push_back(vertex.pos);
      }
    }
    return corners;
  }

  ImGuiHarness harness_;
  float list_height_ = 0.0f;     // of the scroll area; 0 fills the window
  std::optional<ImRect> cover_;  // a window drawn over the list there
  ImRect list_clip_;             // the scroll area's clip rectangle in the last frame
  // The list edits these playlists in place. order and custom_order change through clicks and
  // drops, and the tests read them back directly.
  std::vector<PlaylistPlan> playlists_;
  // Kept across frames and handed to every frame. The tests rely on it for open state by folder
  // and for which rows are in view.
  PlanListCache cache_;
  std::vector<SeenItem> seen_;
  PlanListLayoutObserver observer_;
  // The text of the last frame drawn with log_text set. Frames drawn without logging leave it
  // unchanged.
  std::string logged_;
  // Taken inside the frame before End. The drop tests require it to be false one frame after a
  // release.
  bool payload_at_end_ = false;
};

// Closed sections show only their title "folder (N songs)", with the count unpluralised. Opening a
// section adds the order combo, the hint and the numbered rows.
TEST_F(PlanListTest, SectionsStartClosedAndShowTitleOrderAndRowsWhenOpened) {
  playlists_ = {make_playlist("Rock", {"b.mp3", "a.mp3", "c.mp3"}),
                make_playlist("Jazz", {"x.mp3"})};
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("Rock (3 songs)"));
  EXPECT_THAT(logged_, HasSubstr("Jazz (1 songs)"));
  EXPECT_TRUE(rows("Rock").empty());
  EXPECT_FALSE(rect("Rock", PlanListItem::OrderCombo).has_value());

  open_section("Rock");
  EXPECT_EQ(rows("Rock").size(), 3u);
  EXPECT_TRUE(rows("Jazz").empty());

  frame(true);
  // Each search starts where the one before it matched, so the checks prove the order of the
  // pieces. A missing piece makes every later find return npos, and every later check fails with
  // it.
  const std::size_t order = logged_.find("Order:");
  const std::size_t shown = logged_.find("Name (A to Z)", order);
  const std::size_t hint = logged_.find("Drag songs to put them in your own order.", shown);
  // The rows are logged in A to Z order, not in the order b, a, c the playlist holds.
  const std::size_t first = logged_.find("  1. a.mp3", hint);
  const std::size_t second = logged_.find("  2. b.mp3", first);
  const std::size_t third = logged_.find("  3. c.mp3", second);
  EXPECT_NE(order, std::string::npos);
  EXPECT_NE(shown, std::string::npos);
  EXPECT_NE(hint, std::string::npos);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(third, std::string::npos) << logged_;
}

// The second plan has a new song count and so a new title. The section stays open because its
// state goes with the folder name.
TEST_F(PlanListTest, SectionKeepsItsOpenStateByFolderWhenItsTitleChanges) {
  playlists_ = {make_playlist("Rock", {"a.mp3"})};
  open_section("Rock");
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})};
  frame();
  EXPECT_EQ(rows("Rock").size(), 4u);
}

TEST_F(PlanListTest, FolderNamesWithHashMarksShowWholeAndKeepTheirOwnState) {
  // "##" would hide the rest of a title and "###" would make folders share an id if the
  // folder went through the toolkit's label parsing.
  playlists_ = {make_playlist("A##B", {"1.mp3"}), make_playlist("x###y", {"2.mp3"}),
                make_playlist("z###y", {"3.mp3"})};
  // Logging shows the titles whole, so "##" did not hide the rest and "###" did not cut the title.
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("A##B (1 songs)"));
  EXPECT_THAT(logged_, HasSubstr("x###y (1 songs)"));
  // x###y and z###y share the part after "###". Opening one must leave the other closed, so each
  // folder keeps its own state.
  open_section("x###y");
  EXPECT_TRUE(rows("z###y").empty());
  EXPECT_TRUE(rows("A##B").empty());
}

// Two frames are drawn before measuring, so both headers are laid out in their settled places.
TEST_F(PlanListTest, TitleWithHashMarksIsDrawnWhereTheToolkitDrawsTitles) {
  playlists_ = {make_playlist("AB", {"1.mp3"}), make_playlist("A##B", {"2.mp3"})};
  frame();
  frame();
  // The first glyph of each title, relative to its header.
  const auto first_glyph = [&](const std::string& folder) {
    const ImRect header = *rect(folder, PlanListItem::SectionHeader);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    ImVec2 first(1e9f, 1e9f);
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i) {
      for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
        if (vertex.col == text && header.Contains(vertex.pos)) {
          first = ImVec2(std::min(first.x, vertex.pos.x), std::min(first.y, vertex.pos.y));
        }
      }
    }
    return ImVec2(first.x - header.Min.x, first.y - header.Min.y);
  };
  const ImVec2 plain = first_glyph("AB");
  const ImVec2 marked = first_glyph("A##B");
  // The start value is 1e9, so a result below 1e8 proves at least one glyph was found in the plain
  // header.
  EXPECT_LT(plain.x, 1e8f);
  EXPECT_FLOAT_EQ(marked.x, plain.x);
  EXPECT_FLOAT_EQ(marked.y, plain.y);
}

// With b, a, c shown A to Z as a, b, c, choosing Custom freezes that shown order as positions {1,
// 0, 2}. Reversing keeps custom_order untouched, and choosing Custom again brings the same a, b, c
// back.
TEST_F(PlanListTest, OrderChoiceStoresCustomReversesAndBringsCustomBack) {
  playlists_ = {make_playlist("Rock", {"b.mp3", "a.mp3", "c.mp3"})};
  open_section("Rock");
  PlaylistPlan& rock = playlists_[0];

  choose_order("Rock", SortOrder::Custom);
  EXPECT_EQ(rock.order, SortOrder::Custom);
  ASSERT_TRUE(rock.custom_order.has_value());
  EXPECT_THAT(*rock.custom_order, ElementsAre(1u, 0u, 2u));  // the A to Z order shown
  EXPECT_THAT(displayed_names(rock), ElementsAre("a.mp3", "b.mp3", "c.mp3"));

  choose_order("Rock", SortOrder::NameZToA);
  EXPECT_EQ(rock.order, SortOrder::NameZToA);
  EXPECT_THAT(displayed_names(rock), ElementsAre("c.mp3", "b.mp3", "a.mp3"));
  EXPECT_THAT(*rock.custom_order, ElementsAre(1u, 0u, 2u));

  choose_order("Rock", SortOrder::Custom);
  EXPECT_EQ(rock.order, SortOrder::Custom);
  EXPECT_THAT(displayed_names(rock), ElementsAre("a.mp3", "b.mp3", "c.mp3"));

  frame(true);
  EXPECT_THAT(logged_, HasSubstr("Custom"));
}

// The two-song playlist is already shown A to Z. Picking that entry again must not switch to
// Custom or store a custom order.
TEST_F(PlanListTest, ChoosingTheSelectedOrderChangesNothing) {
  playlists_ = {make_playlist("Rock", {"b.mp3", "a.mp3"})};
  open_section("Rock");
  choose_order("Rock", SortOrder::NameAToZ);
  EXPECT_EQ(playlists_[0].order, SortOrder::NameAToZ);
  EXPECT_FALSE(playlists_[0].custom_order.has_value());
}

struct DropCase {
  const char* name;
  std::size_t from_row;
  std::size_t target_row;
  // The target row's height fraction decides the pointer's height. Below 0 means the middle of the
  // spacing above the target row, and that case needs a target row of 1 or more.
  float fraction;  // of the target row's height from its top; below 0: the spacing above it
  std::vector<std::string> after;
  bool custom;
};

// Combines the fixture's drawing and helpers with a DropCase parameter for each gap.
class PlanListDropTest : public PlanListTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(PlanListDropTest, DroppingARowMovesItToTheGapUnderThePointer) {
  const DropCase& c = GetParam();
  playlists_ = {make_playlist("Rock", {"b.mp3", "a.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  ASSERT_EQ(places.size(), 3u);
  const ImRect& target = places[c.target_row];
  float y = target.Min.y + c.fraction * target.GetHeight();
  // The pointer is put at (min + max) * 0.5 rather than min + 0.5 * height, since the two can
  // round differently and only the first is the centre the gap rule compares with.
  if (c.fraction == 0.5f) {
    y = (target.Min.y + target.Max.y) * 0.5f;  // the centre exactly as the gap rule computes it
  } else if (c.fraction < 0.0f) {
    y = (places[c.target_row - 1].Max.y + target.Min.y) * 0.5f;
  }
  drag_to(places[c.from_row].GetCenter(), ImVec2(target.GetCenter().x, y));
  // The line must already show while the pointer is held, before any release.
  EXPECT_FALSE(line_heights().empty()) << "no insertion line while dragging";
  release();
  EXPECT_THAT(displayed_names(playlists_[0]), ElementsAreArray(c.after));
  // Only a drop that changes the shown order switches to Custom and stores an order. Dropping a
  // row into its own place leaves both as they were.
  EXPECT_EQ(playlists_[0].order == SortOrder::Custom, c.custom);
  EXPECT_EQ(playlists_[0].custom_order.has_value(), c.custom);
  frame();
  // One frame after the drop, the drag payload must be gone.
  EXPECT_FALSE(payload_at_end_) << "the payload outlived the frame of the drop";
}

// Shown order (A to Z) is a, b, c.
INSTANTIATE_TEST_SUITE_P(
    Gaps, PlanListDropTest,
    ::testing::Values(
        DropCase{"BelowTheLastCentre", 0, 2, 0.9f, {"b.mp3", "c.mp3", "a.mp3"}, true},
        DropCase{"AboveTheFirstCentre", 2, 0, 0.1f, {"c.mp3", "a.mp3", "b.mp3"}, true},
        DropCase{"InTheSpacingAboveRow2", 0, 2, -1.0f, {"b.mp3", "a.mp3", "c.mp3"}, true},
        DropCase{"ExactlyOnRow1Centre", 2, 1, 0.5f, {"a.mp3", "c.mp3", "b.mp3"}, true},
        DropCase{"OwnPlaceFromAbove", 1, 1, 0.4f, {"a.mp3", "b.mp3", "c.mp3"}, false},
        DropCase{"OwnPlaceFromBelow", 1, 1, 0.6f, {"a.mp3", "b.mp3", "c.mp3"}, false}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// The pointer is one point into the spacing below row 1. It is past the centres of rows 0 and 1,
// so the gap is 2 and the line sits at row 1's bottom.
TEST_F(PlanListTest, InsertionLineFollowsTheGap) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  ASSERT_EQ(places.size(), 3u);
  // Pointer in the spacing between rows 1 and 2: the line sits at the bottom of row 1.
  drag_to(places[0].GetCenter(), ImVec2(places[1].GetCenter().x, places[1].Max.y + 1.0f));
  const std::vector<float> heights = line_heights();
  ASSERT_FALSE(heights.empty());
  // A 1-point line is a thin quad (with its smoothing fringe) around the line's height.
  for (float height : heights) {
    // The line's nominal height is the row's bottom. Painted one point thick from there downwards,
    // its middle is 0.5 lower, and 2 points of tolerance take in the smoothing fringe.
    EXPECT_NEAR(height, places[1].Max.y + 0.5f, 2.0f);
  }
  release();
}

// Whether a filled shape (not a glyph) painted after the insertion line covers `point`.
bool filled_after_the_line_covers(ImVec2 point) {
  const ImDrawData* data = ImGui::GetDrawData();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  // A point is inside a triangle, or on one of its edges, when the three edge cross products do
  // not differ in sign. Accepting all non-negative or all non-positive covers either winding.
  const auto covers = [&](const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c) {
    const auto side = [&](const ImVec2& p, const ImVec2& q) {
      return (q.x - p.x) * (point.y - p.y) - (q.y - p.y) * (point.x - p.x);
    };
    const float ab = side(a.pos, b.pos);
    const float bc = side(b.pos, c.pos);
    const float ca = side(c.pos, a.pos);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
  };
  // Solid shapes sample the font atlas's white pixel, while glyphs sample other texture
  // coordinates. A non-zero alpha leaves out invisible fills.
  const auto filled = [&](const ImDrawVert& v) {
    return v.uv.x == white.x && v.uv.y == white.y && (v.col & IM_COL32_A_MASK) != 0;
  };
  // Draw lists are rendered in order. Once a list holding the line is met, that list's later
  // triangles and every following list count as painted after the line.
  bool line_seen = false;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    // The last vertex in the stroke's colour marks where the line ends within this list's vertex
    // buffer.
    int line_end = -1;
    for (int v = 0; v < list->VtxBuffer.Size; ++v) {
      if (list->VtxBuffer[v].col == kSelectionStroke) {
        line_end = v;
      }
    }
    line_seen = line_seen || line_end >= 0;
    if (!line_seen) {
      continue;
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
        const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset + e;
        // Indices are relative to the command's VtxOffset. Adding it gives the vertex's place in
        // VtxBuffer when the renderer splits large lists by offset.
        const int a = static_cast<int>(idx[0] + cmd.VtxOffset);
        const int b = static_cast<int>(idx[1] + cmd.VtxOffset);
        const int c = static_cast<int>(idx[2] + cmd.VtxOffset);
        // Vertices are appended in painting order. A triangle using any vertex up to the line's
        // last vertex is therefore the line itself or something drawn before it.
        if (std::min({a, b, c}) <= line_end) {
          continue;  // drawn before the line, or the line itself
        }
        const ImDrawVert& va = list->VtxBuffer[a];
        const ImDrawVert& vb = list->VtxBuffer[b];
        const ImDrawVert& vc = list->VtxBuffer[c];
        if (filled(va) && filled(vb) && filled(vc) && covers(va, vb, vc)) {
          return true;
        }
      }
    }
  }
  return false;
}

TEST_F(PlanListTest, RowsPlaceIsItsLabelAndOnlyTheLabelSensesADrag) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  const ImRect header = *rect("Rock", PlanListItem::SectionHeader);
  ASSERT_EQ(places.size(), 3u);
  // A row's place is exactly its label, "  1. a.mp3" at the text line height, and not the full
  // width of the body.
  EXPECT_FLOAT_EQ(places[0].GetWidth(), ImGui::CalcTextSize("  1. a.mp3").x);
  EXPECT_FLOAT_EQ(places[0].GetHeight(), ImGui::GetTextLineHeight());
  // Beside the label, within the body's width: a press and a move start no drag.
  const ImVec2 beside(places[0].Max.x + 40.0f, places[0].GetCenter().y);
  ASSERT_LT(beside.x, header.Max.x);
  drag_to(beside, ImVec2(beside.x, places[2].Max.y - 1.0f));
  EXPECT_FALSE(payload_at_end_);
  EXPECT_TRUE(line_heights().empty());
  release();
  // No drag means no drop, so the order stays A to Z.
  EXPECT_EQ(playlists_[0].order, SortOrder::NameAToZ);
}

TEST_F(PlanListTest, DraggedRowIsItsLabelCentredOnThePointer) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  ASSERT_EQ(places.size(), 3u);
  // Where the first row's glyphs sit in its place while it rests in the list.
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  // Gathers the bounding box of the text-coloured vertices around row 0, which is the label as
  // drawn while it rests in the list.
  std::optional<ImRect> resting;
  ImRect around(places[0]);
  around.Expand(2.0f);  // a glyph may reach a little past its line; rows are 4 points apart
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
      if (vertex.col == text && around.Contains(vertex.pos)) {
        if (resting) {
          resting->Add(vertex.pos);
        } else {
          resting.emplace(vertex.pos, vertex.pos);
        }
      }
    }
  }
  ASSERT_TRUE(resting.has_value());
  // Grabbed at the left end of its name, and carried to the right of every label.
  const ImVec2 grab(places[0].Min.x + 2.0f, places[0].GetCenter().y);
  const ImVec2 to(places[0].Min.x + 300.0f, places[1].Max.y + 1.0f);
  drag_to(grab, to);
  const std::vector<ImVec2> glyphs = top_layer_glyphs();
  ASSERT_FALSE(glyphs.empty()) << "the dragged row was not drawn on the top layer";
  ImRect drawn(glyphs.front(), glyphs.front());
  for (const ImVec2& corner : glyphs) {
    drawn.Add(corner);
  }
  // The same glyphs, moved so that the centre of the row's place is under the pointer.
  const ImVec2 shift(to.x - places[0].GetCenter().x, to.y - places[0].GetCenter().y);
  EXPECT_NEAR(drawn.Min.x, resting->Min.x + shift.x, 1.0f);
  EXPECT_NEAR(drawn.Max.x, resting->Max.x + shift.x, 1.0f);
  EXPECT_NEAR(drawn.Min.y, resting->Min.y + shift.y, 1.0f);
  EXPECT_NEAR(drawn.Max.y, resting->Max.y + shift.y, 1.0f);
  EXPECT_TRUE(drawn.Contains(to));
  release();
}

TEST_F(PlanListTest, InsertionLineIsTheSelectionStrokeWithNothingPaintedOverIt) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  const ImRect header = *rect("Rock", PlanListItem::SectionHeader);
  const ImVec2 grab(places[0].Min.x + 2.0f, places[0].GetCenter().y);
  // Within half a row of the pointer, where the dragged row is drawn.
  const ImVec2 to(places[0].Min.x + 200.0f, places[1].Max.y + 1.0f);
  drag_to(grab, to);
  const std::vector<float> heights = line_heights();
  ASSERT_FALSE(heights.empty()) << "no line in the selection stroke's colour";
  for (float height : heights) {
    EXPECT_NEAR(height, places[1].Max.y + 0.5f, 2.0f);
  }
  // This is the middle of the 1-point line, the height where a later fill would hide it.
  const float y = places[1].Max.y + 0.5f;
  // The sample points are left of the rows, at and around the pointer where the label's backing
  // lies, and near the header's right end.
  for (const float x :
       {places[0].Min.x + 1.0f, to.x - 20.0f, to.x, to.x + 20.0f, header.Max.x - 20.0f}) {
    EXPECT_FALSE(filled_after_the_line_covers(ImVec2(x, y))) << "covered at x = " << x;
  }
  release();
}

TEST_F(PlanListTest, LongNameWrapsAndTheDropUsesTheRowsWholeHeight) {
  // A name of "b" followed by forty words cannot fit on one line and must wrap. The row it makes
  // is tall enough for both halves of its height to be dropped into.
  std::string long_name = "b";
  for (int i = 0; i < 40; ++i) {
    long_name += " word";
  }
  long_name += ".mp3";
  // Each case starts again from the same playlist and a fresh layout, so the drop of an earlier
  // case does not change the rows of the next.
  const auto fresh = [&] {
    playlists_ = {make_playlist("Rock", {"a.mp3", long_name, "c.mp3"})};
    frame();
  };
  fresh();
  open_section("Rock");
  const ImRect header = *rect("Rock", PlanListItem::SectionHeader);
  std::vector<ImRect> places = rows("Rock");
  ASSERT_EQ(places.size(), 3u);
  // The wrapped name takes at least three text lines, stays within the header's width, and pushes
  // row 2 below it.
  EXPECT_GE(places[1].GetHeight(), 3.0f * ImGui::GetTextLineHeight());
  EXPECT_LE(places[1].Max.x, header.Max.x);
  EXPECT_GT(places[2].Min.y, places[1].Max.y);
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("word.mp3"));

  struct Case {
    const char* name;
    std::size_t from_row;
    float fraction;  // of the tall row's height from its top
    std::size_t line_below_row;
    std::vector<std::string> after;
  };
  // Row 1 is the tall one. Its upper half lies past only row 0's centre and gives gap 1, its lower
  // half gives gap 2. So a first song dropped in the upper half stays put, and in the lower half
  // it moves after the tall row. The last song goes before the tall row from the upper half and
  // keeps its place from the lower half.
  const Case cases[] = {
      {"first song into the upper half: its own place", 0, 0.4f, 0, {"a.mp3", long_name, "c.mp3"}},
      {"first song into the lower half: after it", 0, 0.6f, 1, {long_name, "a.mp3", "c.mp3"}},
      {"last song into the upper half: before it", 2, 0.4f, 0, {"a.mp3", "c.mp3", long_name}},
      {"last song into the lower half: its own place", 2, 0.6f, 1, {"a.mp3", long_name, "c.mp3"}},
  };
  for (const Case& c : cases) {
    fresh();
    places = rows("Rock");
    const ImRect& tall = places[1];
    drag_to(places[c.from_row].GetCenter(),
            ImVec2(tall.GetCenter().x, tall.Min.y + c.fraction * tall.GetHeight()));
    const std::vector<float> heights = line_heights();
    ASSERT_FALSE(heights.empty()) << c.name;
    for (float height : heights) {
      EXPECT_NEAR(height, places[c.line_below_row].Max.y + 0.5f, 2.0f) << c.name;
    }
    release();
    EXPECT_THAT(displayed_names(playlists_[0]), ElementsAreArray(c.after)) << c.name;
  }
}

// Newest first shows c, b, a. Dropping c one point above row 2's bottom, past its centre, gives
// gap 3 and so b, a, c. The older custom order {0, 1, 2} plays no part.
TEST_F(PlanListTest, DropAfterADatedOrderAppliesTheMoveToThatOrder) {
  // Songs are dated in walk order, so newest first is the walk order reversed.
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  playlists_[0].order = SortOrder::NewestFirst;
  playlists_[0].custom_order = std::vector<std::size_t>{0, 1, 2};  // an older custom order
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  drag_to(places[0].GetCenter(), ImVec2(places[2].GetCenter().x, places[2].Max.y - 1.0f));
  release();
  EXPECT_EQ(playlists_[0].order, SortOrder::Custom);
  EXPECT_THAT(displayed_names(playlists_[0]), ElementsAre("b.mp3", "a.mp3", "c.mp3"));
  frame(true);
  EXPECT_THAT(logged_, HasSubstr("Custom"));
}

TEST_F(PlanListTest, ReleaseOfAnyPointerButtonDrops) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  drag_to(places[0].GetCenter(), ImVec2(places[2].GetCenter().x, places[2].Max.y - 1.0f));
  // A second button is pressed and released while the first is still held. Its release alone drops
  // a below c.
  harness_.press(1);
  frame();
  release(1);
  EXPECT_THAT(displayed_names(playlists_[0]), ElementsAre("b.mp3", "c.mp3", "a.mp3"));
  // Releasing the first button leaves the harness with no button held for the fixture's teardown.
  release(0);
}

TEST_F(PlanListTest, ReleaseOutsideTheDropAreaChangesNothing) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  // Thirty points below the last row lies outside the drop area, so no line shows and the release
  // changes nothing.
  drag_to(places[0].GetCenter(), ImVec2(places[2].GetCenter().x, places[2].Max.y + 30.0f));
  EXPECT_TRUE(line_heights().empty());
  release();
  EXPECT_EQ(playlists_[0].order, SortOrder::NameAToZ);
  EXPECT_FALSE(playlists_[0].custom_order.has_value());
  frame();
  EXPECT_FALSE(payload_at_end_);
}

struct HiddenDropCase {
  const char* name;
  // Where the pointer is released, from the row the list's bottom edge cuts through (which
  // the edge cuts three quarters down) and the list's clip rectangle.
  std::function<ImVec2(const ImRect& cut, const ImRect& clip)> at;
  bool cover;  // a window in front of the list there
  bool moves;
};

TEST_F(PlanListTest, ReleaseWhereTheInsertionLineCannotBeSeenChangesNothing) {
  const HiddenDropCase cases[] = {
      {"below the list, over what follows it",
       [](const ImRect& cut, const ImRect& clip) {
         return ImVec2(cut.GetCenter().x, clip.Max.y + 40.0f);
       },
       false, false},
      {"in the cut row's lower half, its line below the edge",
       [](const ImRect& cut, const ImRect&) {
         return ImVec2(cut.GetCenter().x, cut.Min.y + 0.6f * cut.GetHeight());
       },
       false, false},
      {"over a window in front of the list",
       [](const ImRect& cut, const ImRect& clip) {
         return ImVec2(cut.GetCenter().x, (clip.Min.y + clip.Max.y) * 0.5f);
       },
       true, false},
      {"in the cut row's upper half, its line above it in view",
       [](const ImRect& cut, const ImRect&) {
         return ImVec2(cut.GetCenter().x, cut.Min.y + 0.4f * cut.GetHeight());
       },
       false, true},
  };
  for (const HiddenDropCase& c : cases) {
    std::vector<std::string> names;
    // The single digits are written "00" to "09", so names sort by their numbers and A to Z
    // matches the order given.
    for (int i = 0; i < 40; ++i) {
      names.push_back((i < 10 ? "song 0" : "song ") + std::to_string(i) + ".mp3");
    }
    playlists_ = {make_playlist("Long", names)};
    cover_.reset();
    // A 300-point scroll area is too short for forty rows, so its bottom edge cuts through one of
    // them.
    list_height_ = 300.0f;
    open_section("Long");
    // The list's bottom edge is moved to three quarters down the row it cuts through.
    std::vector<ImRect> places = rows("Long");
    // The cut row is the first whose bottom passes the clip rectangle's bottom. Its index equals
    // places.size() when no row is cut.
    const auto cut_row = [&] {
      return static_cast<std::size_t>(
          std::find_if(places.begin(), places.end(),
                       [&](const ImRect& place) { return place.Max.y > list_clip_.Max.y; }) -
          places.begin());
    };
    std::size_t cut = cut_row();
    ASSERT_LT(cut, places.size()) << "the list is not cut";
    // The height grows by the distance from the clip's bottom to three quarters down the cut row.
    // For a row spanning 290 to 303 and a bottom at 298, that is 290 + 9.75 - 298 = 1.75. Two
    // frames then let the resized child and its clip settle.
    list_height_ += places[cut].Min.y + 0.75f * places[cut].GetHeight() - list_clip_.Max.y;
    frame();
    frame();
    places = rows("Long");
    cut = cut_row();
    ASSERT_LT(cut, places.size());
    // The edge must lie past the row's centre. Otherwise the upper-half case would not be a cut
    // row seen above its centre.
    ASSERT_GT(list_clip_.Max.y, places[cut].GetCenter().y) << "the edge does not cut the row";
    const ImVec2 to = c.at(places[cut], list_clip_);
    if (c.cover) {
      // The cover spans the list's width and 40 points around the pointer's height, so the pointer
      // is over the cover and not over the list.
      cover_ =
          ImRect(ImVec2(list_clip_.Min.x, to.y - 40.0f), ImVec2(list_clip_.Max.x, to.y + 40.0f));
      frame();
    }
    drag_to(places[0].GetCenter(), to);
    EXPECT_EQ(line_heights().empty(), !c.moves) << c.name;
    release();
    EXPECT_EQ(playlists_[0].order == SortOrder::Custom, c.moves) << c.name;
    if (c.moves) {
      // Row 0 is dropped into the cut row's upper half, which gives gap cut. Once song 00 leaves
      // row 0, the rows above the gap move up one, so it shows at index cut - 1.
      EXPECT_EQ(displayed_names(playlists_[0])[cut - 1], "song 00.mp3") << c.name;
    }
    frame();
    EXPECT_FALSE(payload_at_end_) << c.name;
  }
}

// The glyphs, backing and insertion line painted on the top layer in the last frame, in
// painting order.
struct TopLayer {
  std::optional<ImRect> glyphs;
  std::optional<ImRect> backing;
  std::optional<ImRect> line;
  // Vertex indices in painting order. The line is painted over the label when its first vertex
  // comes after the last glyph's vertex.
  int last_glyph = -1;
  int first_line = -1;
};

// Sorts the foreground list's vertices by exact colour into text, popup background (the label's
// backing) and the selection stroke.
TopLayer top_layer() {
  TopLayer top;
  const auto add = [](std::optional<ImRect>& box, ImVec2 at) {
    if (box) {
      box->Add(at);
    } else {
      box.emplace(at, at);
    }
  };
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 backing = ImGui::GetColorU32(ImGuiCol_PopupBg);
  const ImDrawList* list = ImGui::GetForegroundDrawList();
  for (int i = 0; i < list->VtxBuffer.Size; ++i) {
    const ImDrawVert& vertex = list->VtxBuffer[i];
    if (vertex.col == text) {
      add(top.glyphs, vertex.pos);
      top.last_glyph = i;
    } else if (vertex.col == backing) {
      add(top.backing, vertex.pos);
    } else if (vertex.col == kSelectionStroke) {
      add(top.line, vertex.pos);
      if (top.first_line < 0) {
        top.first_line = i;
      }
    }
  }
  return top;
}

TEST_F(PlanListTest, DraggedLabelHidesTheRowUnderItAndTheLineIsPaintedOverIt) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  // Held over the other rows, so the label lies on the line and on row 1.
  const ImVec2 to(places[1].GetCenter().x, places[1].Max.y + 1.0f);
  drag_to(places[0].GetCenter(), to);
  const TopLayer top = top_layer();
  ASSERT_TRUE(top.glyphs.has_value());
  ASSERT_TRUE(top.backing.has_value()) << "the label has no backing to hide the row under it";
  // The backing encloses the glyphs and also row 1's centre, so the row under the carried label is
  // hidden.
  EXPECT_TRUE(top.backing->Contains(*top.glyphs));
  EXPECT_TRUE(top.backing->Contains(places[1].GetCenter()));
  ASSERT_TRUE(top.line.has_value()) << "the line is not painted over the label";
  // The line's first vertex comes after the last glyph, so the line is painted on top of the
  // label. It also spans at least the label's width.
  EXPECT_GT(top.first_line, top.last_glyph);
  EXPECT_LE(top.line->Min.x, top.glyphs->Min.x);
  EXPECT_GE(top.line->Max.x, top.glyphs->Max.x);
  EXPECT_NEAR(top.line->GetCenter().y, places[1].Max.y + 0.5f, 1.0f);
  release();
}

struct LabelInsideCase {
  const char* name;
  float grab;  // where along the first row's label it is grabbed, from 0 (left) to 1
  // Where it is held, from the display's size.
  std::function<ImVec2(ImVec2 display, const ImRect& row)> at;
};

TEST_F(PlanListTest, DraggedLabelStaysInsideTheWindow) {
  const LabelInsideCase cases[] = {
      {"grabbed at its left end, held at the left edge", 0.05f,
       [](ImVec2, const ImRect& row) { return ImVec2(2.0f, row.Max.y + 20.0f); }},
      {"grabbed at its right end, held at the right edge", 0.95f,
       [](ImVec2 display, const ImRect& row) {
         return ImVec2(display.x - 2.0f, row.Max.y + 20.0f);
       }},
      {"held at the top edge", 0.5f,
       [](ImVec2, const ImRect& row) { return ImVec2(row.GetCenter().x, 1.0f); }},
  };
  // Read once, before the loop. No case changes the display size.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  for (const LabelInsideCase& c : cases) {
    playlists_ = {make_playlist("Rock", {"a song with a long name.mp3", "b.mp3", "c.mp3"})};
    open_section("Rock");
    const ImRect row = rows("Rock")[0];
    // The grab point along the label changes how far the label reaches past the pointer. Each case
    // holds it at an edge, where an unclamped label would leave the display.
    drag_to(ImVec2(row.Min.x + c.grab * row.GetWidth(), row.GetCenter().y), c.at(display, row));
    const TopLayer top = top_layer();
    const ImRect window(ImVec2(0.0f, 0.0f), display);
    ASSERT_TRUE(top.glyphs.has_value()) << c.name;
    // Both the glyphs and their backing must lie within the display's rectangle.
    EXPECT_TRUE(window.Contains(*top.glyphs))
        << c.name << ": " << top.glyphs->Min.x << ", " << top.glyphs->Min.y << " to "
        << top.glyphs->Max.x << ", " << top.glyphs->Max.y;
    ASSERT_TRUE(top.backing.has_value()) << c.name;
    EXPECT_TRUE(window.Contains(*top.backing)) << c.name;
    release();
  }
}

TEST_F(PlanListTest, SongFromAnotherPlaylistIsNeverDroppedThere) {
  playlists_ = {make_playlist("A", {"a1.mp3", "a2.mp3"}),
                make_playlist("B", {"b1.mp3", "b2.mp3", "b3.mp3"})};
  open_section("A");
  open_section("B");
  const std::vector<ImRect> from = rows("A");
  const std::vector<ImRect> over = rows("B");
  ASSERT_EQ(from.size(), 2u);
  ASSERT_EQ(over.size(), 3u);
  // The pointer is one point above row 1's bottom in B, past its centre, where B would take a drop
  // of its own row.
  drag_to(from[0].GetCenter(), ImVec2(over[1].GetCenter().x, over[1].Max.y - 1.0f));
  // A's song gets no line in B. The release then changes neither playlist.
  EXPECT_TRUE(line_heights().empty()) << "B showed a line for A's song";
  release();
  for (const PlaylistPlan& playlist : playlists_) {
    EXPECT_EQ(playlist.order, SortOrder::NameAToZ) << playlist.folder;
    EXPECT_FALSE(playlist.custom_order.has_value()) << playlist.folder;
  }
}

TEST_F(PlanListTest, DragFromAReplacedPlanIsIgnored) {
  playlists_ = {make_playlist("Rock", {"a.mp3", "b.mp3", "c.mp3"})};
  open_section("Rock");
  const std::vector<ImRect> places = rows("Rock");
  // Row 2 is held 30 points below the list, out of the drop area, while the plan is replaced under
  // the held pointer.
  drag_to(places[2].GetCenter(), ImVec2(places[2].GetCenter().x, places[2].Max.y + 30.0f));
  // New headphones opened while the pointer is held: the same folder, now with one song.
  playlists_ = {make_playlist("Rock", {"z.mp3"})};
  frame();
  const std::vector<ImRect> now = rows("Rock");
  ASSERT_EQ(now.size(), 1u);
  // The pointer now moves over the new plan's only row. That row has the same folder but comes
  // from another plan, so it must show no line and take no drop.
  harness_.move_mouse(now[0].GetCenter().x, now[0].Max.y - 1.0f);
  frame();
  EXPECT_TRUE(line_heights().empty());
  release();
  EXPECT_EQ(playlists_[0].order, SortOrder::NameAToZ);
  EXPECT_FALSE(playlists_[0].custom_order.has_value());
}

// All 2000 rows are reported to the observer, even those out of view. Each row lies strictly below
// the one before it, so no two rows overlap.
TEST_F(PlanListTest, RowsOfALongPlaylistAllGetTheirPlace) {
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    names.push_back("song " + std::to_string(i) + ".mp3");
  }
  playlists_ = {make_playlist("Big", names)};
  open_section("Big");
  const std::vector<ImRect> places = rows("Big");
  ASSERT_EQ(places.size(), names.size());
  for (std::size_t i = 1; i < places.size(); ++i) {
    ASSERT_GT(places[i].Min.y, places[i - 1].Max.y) << "row " << i;
  }
}

// ---- Long lists: only the rows in view are drawn, from what the list keeps between frames --

// A row as a frame drew it, read from the text the frame logged: its number and its label.
struct DrawnRow {
  // The one-based number parsed from the line, before ". ".
  std::size_t number = 0;
  // The whole logged line, leading spaces included, for comparing with song_row_label.
  std::string label;
};

// Splits the log into lines and keeps those that, after leading spaces, start with digits followed
// by ". ". For "  12. song", the digits start at 2 and the dot at 4, giving row 12. Lines such as
// "Order:" or a title have no digits there and are skipped.
std::vector<DrawnRow> drawn_rows(const std::string& logged) {
  std::vector<DrawnRow> rows;
  std::size_t begin = 0;
  while (begin < logged.size()) {
    std::size_t end = logged.find('\n', begin);
    if (end == std::string::npos) {
      end = logged.size();
    }
    const std::string line = logged.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t digits = line.find_first_not_of(' ');
    const std::size_t dot = line.find_first_not_of("0123456789", digits);
    if (digits == std::string::npos || dot == digits || dot == std::string::npos ||
        line.compare(dot, 2, ". ") != 0) {
      continue;
    }
    rows.push_back(DrawnRow{std::stoul(line.substr(digits, dot - digits)), line});
  }
  return rows;
}

// Names that sort in walk order; every seventh wraps over several lines.
std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Padding to three digits keeps name order the same as number order for counts up to 1000.
    std::string name = "song " +
                       std::string(i < 10    ? "00"
                                   : i < 100 ? "0"
                                             : "") +
                       std::to_string(i);
    // Every seventh song gets thirty more words and wraps. The rows in view are then of mixed
    // heights.
    if (i % 7 == 3) {
      for (int word = 0; word < 30; ++word) {
        name += " word";
      }
    }
    names.push_back(name + ".mp3");
  }
  return names;
}

TEST_F(PlanListTest, LongPlaylistDrawsOnlyItsRowsInViewAndScrollingShowsEveryRowOnceInOrder) {
  playlists_ = {make_playlist("Big", numbered_names(600))};
  list_height_ = 300.0f;
  open_section("Big");
  const std::vector<std::string> shown = displayed_names(playlists_[0]);
  // The scroll area is found as the child "plans" of the window "Velmora", so its Scroll and
  // ScrollMax can be read and set.
  ImGuiWindow* area = ImGuiHarness::child_window(ImGuiHarness::window("Velmora"), "plans");
  ASSERT_NE(area, nullptr);
  std::vector<std::size_t> seen;  // the rows in the order they came into view
  // At most 1000 pages, so a list that never reaches its end fails the test instead of looping
  // forever.
  for (int page = 0; page < 1000; ++page) {
    frame(true);
    const std::vector<ImRect> places = rows("Big");
    // Every row still reports its place on each page, even though only some of them are drawn.
    ASSERT_EQ(places.size(), shown.size());
    std::vector<std::size_t> in_view;
    for (std::size_t row = 0; row < places.size(); ++row) {
      // A row is in view when it overlaps the clip rectangle vertically. Rows that only touch its
      // edge do not count.
      if (places[row].Min.y < list_clip_.Max.y && places[row].Max.y > list_clip_.Min.y) {
        in_view.push_back(row);
      }
    }
    std::vector<std::size_t> drawn;
    for (const DrawnRow& row : drawn_rows(logged_)) {
      ASSERT_GE(row.number, 1u);
      ASSERT_LE(row.number, shown.size());
      drawn.push_back(row.number - 1);
      // Each drawn row must carry exactly the label its number gives, so no row is drawn with
      // another row's name.
      EXPECT_EQ(row.label, song_row_label(row.number - 1, shown[row.number - 1]));
    }
    // The logged rows must be exactly the rows in view, in order: none missing and none extra.
    ASSERT_EQ(drawn, in_view) << "scrolled to " << area->Scroll.y;
    ASSERT_FALSE(drawn.empty());
    // A page begins at or before the row after the last one seen, so none is skipped.
    ASSERT_LE(drawn.front(), seen.empty() ? 0 : seen.back() + 1)
        << "scrolled to " << area->Scroll.y;
    for (std::size_t row : drawn) {
      if (seen.empty() || row > seen.back()) {
        seen.push_back(row);
      }
    }
    if (area->Scroll.y >= area->ScrollMax.y) {
      break;
    }
    // Each page scrolls by 80% of the visible height. Consecutive pages overlap, and a row cut at
    // one page's edge is seen whole on the next.
    ImGui::SetScrollY(area, area->Scroll.y + 0.8f * list_clip_.GetHeight());
  }
  std::vector<std::size_t> every(shown.size());
  std::iota(every.begin(), every.end(), std::size_t{0});
  // Once the end is reached, every row must have come into view exactly once, in ascending order.
  EXPECT_EQ(seen, every);
}

TEST_F(PlanListTest, DrawnRowsFollowEveryOrderChoiceDropAndNewPlanAtOnce) {
  // Dated in walk order, so oldest first is the walk order.
  playlists_ = {make_playlist("Rock", {"b.mp3", "a.mp3", "d.mp3", "c.mp3"})};
  open_section("Rock");
  const auto drawn_names = [&] {
    frame(true);
    std::vector<std::string> names;
    for (const DrawnRow& row : drawn_rows(logged_)) {
      // Strips the five characters of "  1. ". That fits every row here, since with four rows
      // every number is written in three characters.
      names.push_back(row.label.substr(std::string("  1. ").size()));
    }
    return names;
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> shown;
  };
  // The songs are b, a, d, c, dated in that order. Newest first is therefore c, d, a, b. Dropping
  // c one point above the last row's bottom gives gap 4 and so d, a, b, c. Dropping c from the
  // bottom one point below the first row's top gives gap 0 and so c, d, a, b.
  const Step steps[] = {
      {"as opened", [] {}, {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
      {"Name (Z to A)",
       [&] { choose_order("Rock", SortOrder::NameZToA); },
       {"d.mp3", "c.mp3", "b.mp3", "a.mp3"}},
      {"newest first",
       [&] { choose_order("Rock", SortOrder::NewestFirst); },
       {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},
      {"the first row dropped below the last",
       [&] {
         const std::vector<ImRect> places = rows("Rock");
         drag_to(places[0].GetCenter(), ImVec2(places[3].GetCenter().x, places[3].Max.y - 1.0f));
         release();
       },
       {"d.mp3", "a.mp3", "b.mp3", "c.mp3"}},
      {"oldest first",
       [&] { choose_order("Rock", SortOrder::OldestFirst); },
       {"b.mp3", "a.mp3", "d.mp3", "c.mp3"}},
      {"custom again",
       [&] { choose_order("Rock", SortOrder::Custom); },
       {"d.mp3", "a.mp3", "b.mp3", "c.mp3"}},
      {"the last row dropped above the first, the order custom already",
       [&] {
         const std::vector<ImRect> places = rows("Rock");
         drag_to(places[3].GetCenter(), ImVec2(places[0].GetCenter().x, places[0].Min.y + 1.0f));
         release();
       },
       {"c.mp3", "d.mp3", "a.mp3", "b.mp3"}},
      {"name again, then new headphones with the same folder and as many songs",
       [&] {
         choose_order("Rock", SortOrder::NameAToZ);
         frame();
         // Every opening draws new random playlist ids.
         playlists_ = {make_playlist("Rock", {"w.mp3", "z.mp3", "x.mp3", "y.mp3"})};
         // A new id with the same folder and song count. Drawn rows must follow the new songs
         // rather than what the list kept for the old plan.
         playlists_[0].playlist_id = "5eed1d00";
       },
       {"w.mp3", "x.mp3", "y.mp3", "z.mp3"}},
  };
  for (const Step& step : steps) {
    step.act();
    // Rows are checked twice: as logged from the drawing and as computed from the plan. Both must
    // show the new order at once.
    EXPECT_THAT(drawn_names(), ElementsAreArray(step.shown)) << step.name;
    EXPECT_THAT(displayed_names(playlists_[0]), ElementsAreArray(step.shown)) << step.name;
  }
}

TEST_F(PlanListTest, FoldersThatLookAlikeKeepTheirOwnOpenStateAcrossPlans) {
  const std::string plain = "Mix";
  // The two titles log the same, so any mix-up between the sections would show only in their open
  // state.
  const std::string joined = "Mix\xE2\x80\x8B";  // ends in a zero-width space, which draws nothing
  playlists_ = {make_playlist(plain, {"a.mp3"}), make_playlist(joined, {"b.mp3"})};
  frame(true);
  const std::size_t first_title = logged_.find("Mix (1 songs)");
  ASSERT_NE(first_title, std::string::npos);
  // A second identical title starts after the first, so the log holds two sections that look
  // alike.
  EXPECT_NE(logged_.find("Mix (1 songs)", first_title + 1), std::string::npos)
      << "the two titles should look the same";
  open_section(joined);
  // Opening the joined folder leaves the plain one closed, so their states are kept by the bytes
  // of the folder.
  EXPECT_TRUE(rows(plain).empty());
  struct Step {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> open;
  };
  const Step steps[] = {
      {"a frame later", {plain, joined}, {joined}},
      // As many sections, each folder at another place: the open state stays with the folder.
      {"new headphones without it", {"Jazz", plain}, {}},
      {"the first headphones again", {plain, joined}, {joined}},
  };
  for (const Step& step : steps) {
    // Each step rebuilds the plan from its folder list. Two frames then let the list apply any
    // open state it kept.
    playlists_.clear();
    for (const std::string& folder : step.folders) {
      playlists_.push_back(make_playlist(folder, {"x.mp3"}));
    }
    frame();
    frame();
    std::vector<std::string> open;
    for (const std::string& folder : step.folders) {
      if (!rows(folder).empty()) {
        open.push_back(folder);
      }
    }
    EXPECT_EQ(open, step.open) << step.name;
  }
}

TEST_F(PlanListTest, DraggedRowScrolledOutOfViewStaysUnderThePointerAndDrops) {
  playlists_ = {make_playlist("Long", numbered_names(200))};
  list_height_ = 300.0f;
  open_section("Long");
  ImGuiWindow* area = ImGuiHarness::child_window(ImGuiHarness::window("Velmora"), "plans");
  ASSERT_NE(area, nullptr);
  const std::string first = displayed_names(playlists_[0])[0];
  const ImRect grabbed = rows("Long")[0];
  harness_.move_mouse(grabbed.GetCenter().x, grabbed.GetCenter().y);
  frame();
  harness_.press();
  frame();
  harness_.move_mouse(grabbed.GetCenter().x + 5.0f, grabbed.GetCenter().y + 40.0f);
  frame();
  // The list scrolls far down while the pointer holds the row.
  ImGui::SetScrollY(area, area->Scroll.y + 1500.0f);
  frame();
  frame();
  const std::vector<ImRect> places = rows("Long");
  ASSERT_LT(places[0].Max.y, list_clip_.Min.y) << "row 0 is still in view";
  std::size_t target = 0;
  // The target is the first row whose top lies at or below the visible middle.
  while (target < places.size() && places[target].Min.y < list_clip_.GetCenter().y) {
    ++target;
  }
  ASSERT_LT(target, places.size());
  // One point above the target's bottom is past its centre, which gives gap target + 1. Once row 0
  // leaves the list, the dropped song lands at index target.
  const ImVec2 to(places[target].GetCenter().x, places[target].Max.y - 1.0f);
  harness_.move_mouse(to.x, to.y);
  frame();
  const TopLayer top = top_layer();
  ASSERT_TRUE(top.glyphs.has_value()) << "the dragged row is not drawn any more";
  // The dragged label is still drawn on the top layer, and its backing lies under the pointer,
  // even though its own row has scrolled out of view.
  EXPECT_TRUE(top.backing->Contains(to));
  EXPECT_FALSE(line_heights().empty());
  release();
  EXPECT_EQ(playlists_[0].order, SortOrder::Custom);
  EXPECT_EQ(displayed_names(playlists_[0])[target], first);
}

TEST_F(PlanListTest, RowsAreLaidOutAgainWhenTheListGetsNarrower) {
  std::string long_name = "b";
  for (int i = 0; i < 40; ++i) {
    long_name += " word";
  }
  playlists_ = {make_playlist("Rock", {"a.mp3", long_name + ".mp3", "c.mp3"})};
  open_section("Rock");
  const float wide_height = rows("Rock")[1].GetHeight();
  // Narrowing the display narrows the window and the list. Two frames let the rows be laid out
  // again at the new width.
  ImGui::GetIO().DisplaySize.x = 400.0f;
  frame();
  frame();
  const std::vector<ImRect> places = rows("Rock");
  ASSERT_EQ(places.size(), 3u);
  // The long name wraps into more lines than at full width. It stays within the clip, and row 2
  // moves further down.
  EXPECT_GT(places[1].GetHeight(), wide_height);
  EXPECT_LE(places[1].Max.x, list_clip_.Max.x);
  EXPECT_GT(places[2].Min.y, places[1].Max.y);
  frame(true);
  // The row after the rewrapped one is still drawn, with its number and name.
  EXPECT_THAT(logged_, HasSubstr("  3. c.mp3"));
}

}  // namespace
}  // namespace velmora
