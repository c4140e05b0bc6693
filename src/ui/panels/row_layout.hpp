#pragma once

#include <cstddef>
#include <vector>

#include <imgui.h>

namespace velmora {

// Where the rows of a long list lie, measured once and kept while the list, its width and its
// font stay the same, so that a frame looks at the rows in view only. Places are counted from
// the top of the first row, and rows follow each other as the toolkit's layout puts them: the
// next row starts the row's height plus the spacing below its top, rounded down to a whole
// point.
class RowLayout {
 public:
  void clear();
  void reserve(std::size_t rows);
  void add(ImVec2 size, float spacing);

  std::size_t size() const { return sizes_.size(); }
  float top(std::size_t row) const { return tops_[row]; }
  float bottom(std::size_t row) const { return tops_[row] + sizes_[row].y; }
  ImVec2 row_size(std::size_t row) const { return sizes_[row]; }
  // Where the item after the last row starts.
  float advance() const { return tops_.empty() ? 0.0f : tops_.back(); }
  float widest() const { return widest_; }

 private:
  std::vector<float> tops_;  // one more than the rows: the last is the advance
  std::vector<ImVec2> sizes_;
  float widest_ = 0.0f;
};

// The rows [first, last) of a list.
struct RowRange {
  std::size_t first = 0;
  std::size_t last = 0;

  friend bool operator==(const RowRange&, const RowRange&) = default;
};

// The rows whose places meet the band from `clip_top` to `clip_bottom` when the first row's top
// is at `list_top`: a row touching the band only at an edge is outside, as the toolkit clips
// items.
RowRange rows_in_view(const RowLayout& layout, float list_top, float clip_top, float clip_bottom);

// The rows a drop looks at while `in_view` are in view, of a list of `rows`: one more on each
// side, as far as the list goes. The row just outside the view on either side decides where
// the insertion line of the view's edge lies.
RowRange drop_run(RowRange in_view, std::size_t rows);

}  // namespace velmora
