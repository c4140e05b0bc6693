#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "playlists/plan.hpp"
#include "ui/panels/plan_list_cache.hpp"

namespace velmora {

// One collapsing section per playlist, with its order choice and draggable song rows. `cache`
// holds what the list keeps between frames, for these playlists or any others.
void playlist_plans_ui(std::vector<PlaylistPlan>& playlists, PlanListCache& cache);

// The label the order choice shows for each order.
std::string_view sort_order_label(SortOrder order);

// "{:3}. {}": the row number counted from 1, then the song's name.
std::string song_row_label(std::size_t row, std::string_view name);

// True when any pointer button was released in this frame.
bool pointer_released_check(const ImGuiIO& io);

// Sees the rectangles the plan list lays out (screen points), so tests can find the widgets
// through the toolkit's own layout instead of measuring it by hand. `index` is the order's
// value for an order entry, the row for a song row, and 0 otherwise. Every row of an open
// section is seen, in row order, also the rows out of view that are not drawn.
enum class PlanListItem : std::uint8_t { SectionHeader, OrderCombo, OrderEntry, SongRow };
using PlanListLayoutObserver = std::function<void(std::string_view folder, PlanListItem item,
                                                  std::size_t index, ImVec2 min, ImVec2 max)>;

// The observer must outlive the frames it watches; nullptr stops observing.
void observe_plan_list_layout(const PlanListLayoutObserver* observer);

}  // namespace velmora
