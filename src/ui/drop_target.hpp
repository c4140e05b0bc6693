#pragma once

#include <cstddef>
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

}  // namespace velmora
