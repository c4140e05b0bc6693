#include "ui/plan_list.hpp"

namespace velmora {

void playlist_plans_ui(std::vector<PlaylistPlan>& /*playlists*/) {}

}  // namespace velmora
