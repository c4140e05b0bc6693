#include "ui/panels/row_layout.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/drop_target.hpp"

namespace velmora {
namespace {

// Rows of 13 points with 4 between them, one of them a name wrapped over three and a half
// lines (45.5 points), as a scaled font gives them.
RowLayout five_rows() {
  RowLayout layout;
  for (float height : {13.0f, 13.0f, 45.5f, 13.0f, 13.0f}) {
    layout.add(ImVec2(100.0f, height), 4.0f);
  }
  return layout;
}

TEST(RowLayout, RowsFollowEachOtherAtWholePoints) {
  const RowLayout layout = five_rows();
  ASSERT_EQ(layout.size(), 5u);
  // The tall row's next row starts at floor(45.5 + 4) below it, as the toolkit rounds down.
  const float tops[] = {0.0f, 17.0f, 34.0f, 83.0f, 100.0f};
  for (std::size_t row = 0; row < 5; ++row) {
    EXPECT_EQ(layout.top(row), tops[row]) << "row " << row;
  }
  EXPECT_EQ(layout.bottom(2), 79.5f);
  EXPECT_EQ(layout.advance(), 117.0f);
  EXPECT_EQ(RowLayout().advance(), 0.0f);
}

TEST(RowsInView, AreTheRowsThatMeetTheBandAsTheToolkitClips) {
  const RowLayout layout = five_rows();  // 0-13, 17-30, 34-79.5, 83-96, 100-113 from the top
  struct Case {
    const char* name;
    float list_top;
    float clip_top;
    float clip_bottom;
    RowRange rows;
  };
  const Case cases[] = {
      {"the whole list in view", 0.0f, -10.0f, 200.0f, {0, 5}},
      {"a band inside the tall row", 0.0f, 40.0f, 60.0f, {2, 3}},
      {"a band in the spacing between two rows", 0.0f, 13.5f, 16.5f, {1, 1}},
      {"a band that touches row 0's bottom and row 1's top only", 0.0f, 13.0f, 17.0f, {1, 1}},
      {"just over those edges", 0.0f, 12.9f, 17.1f, {0, 2}},
      {"cut rows at both ends", 0.0f, 20.0f, 90.0f, {1, 4}},
      {"the list moved up by a scroll, row 4 touching the band's bottom",
       -70.0f,
       0.0f,
       30.0f,
       {2, 4}},
      {"the list wholly below the band", 500.0f, 0.0f, 300.0f, {0, 0}},
      {"the list wholly above the band", -500.0f, 0.0f, 300.0f, {5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_in_view(layout, c.list_top, c.clip_top, c.clip_bottom), c.rows) << c.name;
  }
  EXPECT_EQ(rows_in_view(RowLayout(), 0.0f, 0.0f, 100.0f), (RowRange{0, 0}));
}

TEST(DropRun, TakesOneRowMoreOnEachSideAsFarAsTheListGoes) {
  struct Case {
    RowRange in_view;
    std::size_t rows;
    RowRange run;
  };
  const Case cases[] = {
      {{3, 7}, 20, {2, 8}},     {{0, 7}, 20, {0, 8}}, {{15, 20}, 20, {14, 20}},
      {{20, 20}, 20, {19, 20}}, {{0, 0}, 20, {0, 1}}, {{0, 1}, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_run(c.in_view, c.rows), c.run)
        << c.in_view.first << ".." << c.in_view.last << " of " << c.rows;
  }
}

// The drop over the rows around the view gives what the whole list gives, wherever the view
// and the pointer are: at the view's edges the rows just outside it decide the line.
TEST(VisibleDropSpotInRun, GivesTheSpotOfTheWholeList) {
  RowLayout layout;
  for (int row = 0; row < 40; ++row) {
    layout.add(ImVec2(100.0f, row % 5 == 2 ? 45.5f : 13.0f), 4.0f);
  }
  const float list_top = 50.0f;
  std::vector<RowExtent> whole;
  for (std::size_t row = 0; row < layout.size(); ++row) {
    whole.push_back(RowExtent{list_top + layout.top(row), list_top + layout.bottom(row)});
  }
  const float list_bottom = whole.back().bottom;
  int compared = 0;
  // Views that start at, just inside and just outside row edges and in the spacing, and views
  // at the list's ends.
  for (float view_top = 30.0f; view_top < list_bottom; view_top += 7.5f) {
    for (const float view_height : {1.0f, 20.0f, 150.0f, 1200.0f}) {
      const DropArea visible{0.0f, 300.0f, view_top, view_top + view_height};
      const RowRange run =
          drop_run(rows_in_view(layout, list_top, visible.top, visible.bottom), layout.size());
      ASSERT_LT(run.first, run.last);
      const std::vector<RowExtent> rows(whole.begin() + static_cast<std::ptrdiff_t>(run.first),
                                        whole.begin() + static_cast<std::ptrdiff_t>(run.last));
      for (float y = view_top - 2.0f; y <= visible.bottom + 2.0f; y += 0.5f) {
        const std::optional<DropSpot> expected =
            visible_drop_spot(whole, 10.0f, 290.0f, visible, 1.0f, 100.0f, y);
        const std::optional<DropSpot> got =
            visible_drop_spot_in_run(rows, run.first, 10.0f, 290.0f, visible, 1.0f, 100.0f, y);
        ASSERT_EQ(got.has_value(), expected.has_value())
            << "view from " << view_top << ", " << view_height << " high, pointer at " << y;
        if (got) {
          ASSERT_EQ(got->gap, expected->gap) << "view from " << view_top << ", pointer at " << y;
          ASSERT_EQ(got->line_y, expected->line_y) << "view from " << view_top;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace velmora
