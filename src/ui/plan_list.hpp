#pragma once

#include <vector>

#include "playlists/plan.hpp"

namespace velmora {

// One collapsing section per playlist, with its order choice and draggable song rows.
void playlist_plans_ui(std::vector<PlaylistPlan>& playlists);

}  // namespace velmora
