#include "ui/drop_target.hpp"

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

}  // namespace velmora
