#include "ui/panels/plan_list_cache.hpp"

#include <cstring>

#include <imgui_internal.h>

namespace velmora {

bool SectionIds::same_folders(const std::vector<PlaylistPlan>& playlists) const {
  if (playlists.size() != ends_.size()) {
    return false;
  }
  std::size_t begin = 0;
  for (std::size_t i = 0; i < playlists.size(); ++i) {
    const std::string& folder = playlists[i].folder;
    if (folder.size() != ends_[i] - begin ||
        std::memcmp(folder.data(), folders_.data() + begin, folder.size()) != 0) {
      return false;
    }
    begin = ends_[i];
  }
  return true;
}

std::span<const SectionIds::Ids> SectionIds::of(const std::vector<PlaylistPlan>& playlists,
                                                ImGuiID seed) {
  // Comparing the folders' bytes costs a small part of hashing them.
  if (made_ && seed == seed_ && same_folders(playlists)) {
    return ids_;
  }
  seed_ = seed;
  folders_.clear();
  ends_.clear();
  ids_.clear();
  ends_.reserve(playlists.size());
  ids_.reserve(playlists.size());
  for (const PlaylistPlan& playlist : playlists) {
    folders_ += playlist.folder;
    ends_.push_back(folders_.size());
    // The folder's raw bytes, so folders whose names hold "###" never share their state, and
    // the header's id as the toolkit would make it for the label "section" in that scope.
    const ImGuiID scope = ImHashData(playlist.folder.data(), playlist.folder.size(), seed);
    ids_.push_back(Ids{scope, ImHashStr("section", 0, scope)});
  }
  made_ = true;
  return ids_;
}

}  // namespace velmora
