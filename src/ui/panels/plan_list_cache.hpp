#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "playlists/plan.hpp"
#include "ui/panels/row_layout.hpp"
#include "ui/panels/shown_order.hpp"

namespace velmora {

// The font a text was measured in; a rebuilt atlas may give the same font new glyphs.
struct MeasuredFont {
  const ImFont* font = nullptr;
  int glyphs = -1;
  float size = 0.0f;

  friend bool operator==(const MeasuredFont&, const MeasuredFont&) = default;
};

// The toolkit's ids of every playlist's section, made from the folders' bytes once per plan
// instead of in every frame: a long plan holds tens of thousands of folders.
class SectionIds {
 public:
  struct Ids {
    ImGuiID scope = 0;   // the playlist's own id scope
    ImGuiID header = 0;  // its section header, inside that scope
  };

  // The ids of `playlists` under the id scope `seed`, in the same order; made again when a
  // folder or the seed differs from the last call. Valid until the next call.
  std::span<const Ids> of(const std::vector<PlaylistPlan>& playlists, ImGuiID seed);

 private:
  bool same_folders(const std::vector<PlaylistPlan>& playlists) const;

  ImGuiID seed_ = 0;
  std::string folders_;            // every folder's bytes, one after another
  std::vector<std::size_t> ends_;  // where each folder ends in folders_
  std::vector<Ids> ids_;
  bool made_ = false;
};

// One kept row: its place in the shown order and its song's position.
struct KeptRow {
  std::size_t row = 0;
  std::size_t position = 0;
};

// An open playlist's rows as last laid out.
struct PlaylistRows {
  ShownOrder order;

  // Each song's shown name measured on one line, by song position.
  std::vector<float> name_widths;
  PlaylistSongs measured_songs;
  MeasuredFont names_font;

  // The rows' places, and what they were laid out from.
  RowLayout layout;
  std::uint64_t layout_order = 0;
  float layout_width = 0.0f;
  float layout_spacing = 0.0f;
  MeasuredFont layout_font;
  bool laid_out = false;

  // Rows the toolkit must see in every frame, in view or not: the one the pointer holds (its
  // drag goes on while it is scrolled away) and the one with the keyboard's focus.
  std::vector<KeptRow> kept;

  bool used = false;  // drawn in this frame
};

// What the plan list keeps from one frame to the next, so that a frame costs what is in view:
// the sections' ids, and the shown order and row places of each open playlist. Everything
// in it is checked against the plan before it is used; only the plan list touches it.
struct PlanListCache {
  SectionIds sections;
  std::unordered_map<std::size_t, PlaylistRows> open;  // by the playlist's place in the plan
  // The row numbers ("{:3}. ") measured on one line, by row.
  std::vector<float> number_widths;
  MeasuredFont numbers_font;
};

}  // namespace velmora
