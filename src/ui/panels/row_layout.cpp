/*
 * Lays out rows by adding them in order, each top being the previous top plus a floored height and
 * spacing, so tops only grow and rows_in_view can find the visible rows by binary search; drop_run
 * then widens that range by one row each side.
 */
#include "ui/panels/row_layout.hpp"

#include <algorithm>
#include <cmath>

namespace velmora {

void RowLayout::clear() {
  tops_.clear();
  sizes_.clear();
  widest_ = 0.0f;
}

void RowLayout::reserve(std::size_t rows) {
  tops_.reserve(rows + 1);
  sizes_.reserve(rows);
}

void RowLayout::add(ImVec2 size, float spacing) {
  if (tops_.empty()) {
    tops_.push_back(0.0f);
  }
  const float top = tops_.back();
  sizes_.push_back(size);
  // Floored after adding, e.g. height 17.5 with spacing 4 moves the next top by 21.
  tops_.push_back(top + std::floor(size.y + spacing));
  widest_ = std::max(widest_, size.x);
}

RowRange rows_in_view(const RowLayout& layout, float list_top, float clip_top, float clip_bottom) {
  const std::size_t rows = layout.size();
  // Bottoms grow with the rows as tops do, so both ends are found by halving.
  std::size_t low = 0;
  std::size_t high = rows;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (list_top + layout.bottom(mid) > clip_top) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // The second search starts at `first`, since earlier rows already end above the band.
  const std::size_t first = low;
  high = rows;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (list_top + layout.top(mid) < clip_bottom) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return RowRange{first, low};
}

RowRange drop_run(RowRange in_view, std::size_t rows) {
  // Guards row 0, where subtracting one would wrap around.
  const std::size_t first = in_view.first > 0 ? in_view.first - 1 : 0;
  return RowRange{std::min(first, rows), std::min(in_view.last + 1, rows)};
}

}  // namespace velmora
