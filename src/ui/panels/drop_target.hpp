#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace velmora {

// The vertical place one song row takes in the list, in screen points (y grows downwards).
struct RowExtent {
  float top = 0.0f;
  float bottom = 0.0f;
};

// Where a dragged song may be dropped in one playlist: the body's full width, from the top of
// the first row to the bottom of the last.
struct DropArea {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

// `rows` must not be empty.
DropArea drop_area(float left, float right, std::span<const RowExtent> rows);

// Edges count as inside; a NaN coordinate is outside.
bool drop_area_contains(const DropArea& area, float x, float y);

// The gap (0..rows.size()) a pointer at height y points at: the number of rows whose centre
// lies strictly above it.
std::size_t drop_gap(std::span<const RowExtent> rows, float y);

// The height of the insertion line drawn for a gap. `rows` must not be empty.
float insertion_line_y(std::span<const RowExtent> rows, std::size_t gap);

// The part of `area` inside `visible`; empty (top above bottom, or left beyond right) when
// they do not meet.
DropArea visible_part(const DropArea& area, const DropArea& visible);

// Where a drop goes: the gap and the height of its insertion line.
struct DropSpot {
  std::size_t gap = 0;
  float line_y = 0.0f;
};

// The spot a pointer at (x, y) drops on, when it drops at all: the pointer is inside the
// visible part of the drop area (`visible`, the list's clip rectangle), and the insertion
// line of its gap, painted `line_width` thick downwards from its height, lies whole inside
// `visible`. A drop the user cannot see the line of would move a song to a hidden place.
// `rows` must not be empty.
std::optional<DropSpot> visible_drop_spot(std::span<const RowExtent> rows, float left, float right,
                                          const DropArea& visible, float line_width, float x,
                                          float y);

// visible_drop_spot of a long list of which only a run of rows is at hand: `rows` are the rows
// from row `first_row` on, the first of them wholly above `visible` unless it is the list's
// first, the last wholly below unless it is the list's last (drop_run in ui/row_layout.hpp
// gives such a run). Gives the spot the whole list gives, its gap counted in the whole list.
// `rows` must not be empty.
std::optional<DropSpot> visible_drop_spot_in_run(std::span<const RowExtent> rows,
                                                 std::size_t first_row, float left, float right,
                                                 const DropArea& visible, float line_width, float x,
                                                 float y);

}  // namespace velmora
