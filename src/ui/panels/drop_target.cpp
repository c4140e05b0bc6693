#include "ui/panels/drop_target.hpp"

#include <algorithm>

namespace velmora {

DropArea drop_area(float left, float right, std::span<const RowExtent> rows) {
  return DropArea{left, right, rows.front().top, rows.back().bottom};
}

bool drop_area_contains(const DropArea& area, float x, float y) {
  // Written so that every comparison with NaN fails and the point counts as outside.
  return area.left <= x && x <= area.right && area.top <= y && y <= area.bottom;
}

std::size_t drop_gap(std::span<const RowExtent> rows, float y) {
  std::size_t gap = 0;
  for (const RowExtent& row : rows) {
    const float centre = (row.top + row.bottom) * 0.5f;
    if (centre < y) {
      ++gap;
    }
  }
  return gap;
}

float insertion_line_y(std::span<const RowExtent> rows, std::size_t gap) {
  return gap == 0 ? rows.front().top : rows[gap - 1].bottom;
}

DropArea visible_part(const DropArea& area, const DropArea& visible) {
  return DropArea{std::max(area.left, visible.left), std::min(area.right, visible.right),
                  std::max(area.top, visible.top), std::min(area.bottom, visible.bottom)};
}

std::optional<DropSpot> visible_drop_spot(std::span<const RowExtent> rows, float left, float right,
                                          const DropArea& visible, float line_width, float x,
                                          float y) {
  if (!drop_area_contains(visible_part(drop_area(left, right, rows), visible), x, y)) {
    return std::nullopt;
  }
  const std::size_t gap = drop_gap(rows, y);
  const float line_y = insertion_line_y(rows, gap);
  if (!(visible.top <= line_y && line_y + line_width <= visible.bottom)) {
    return std::nullopt;
  }
  return DropSpot{gap, line_y};
}

std::optional<DropSpot> visible_drop_spot_in_run(std::span<const RowExtent> rows,
                                                 std::size_t first_row, float left, float right,
                                                 const DropArea& visible, float line_width, float x,
                                                 float y) {
  // A pointer inside the visible part lies below the centres of every row before the run, and
  // the part of the drop area in view is the same as the whole list's, since the run begins
  // and ends outside the view.
  std::optional<DropSpot> spot = visible_drop_spot(rows, left, right, visible, line_width, x, y);
  if (spot) {
    spot->gap += first_row;
  }
  return spot;
}

}  // namespace velmora
