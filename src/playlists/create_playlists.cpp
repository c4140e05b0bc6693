#include "playlists/create_playlists.hpp"

#include <fmt/format.h>

#include "playlists/backups.hpp"
#include "playlists/device_json.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/song_order.hpp"

namespace velmora {
namespace {

PlaylistFile playlist_file_for(const PlaylistPlan& playlist) {
  PlaylistFile file;
  file.sort_id = playlist.sort_id;
  file.play_list_id = playlist.playlist_id;
  file.music_num = fmt::format("{:08x}", playlist.songs.size());
  file.play_list_name = playlist.folder;
  const std::vector<std::size_t> order = song_order(playlist);
  file.music_list.reserve(order.size());
  for (const std::size_t position : order) {
    const Song& song = playlist.songs[position];
    file.music_list.push_back(SongRef{song.index, song.key});
  }
  return file;
}

}  // namespace

Expected<std::string> create_playlists(const std::filesystem::path& root, const Plan& plan) {
  Expected<std::string> backup = make_backup(root);
  if (!backup) {
    return backup;
  }
  const std::filesystem::path system = root / "SYSTEM";
  for (const PlaylistPlan& playlist : plan.playlists) {
    const std::string bytes = playlist_file_bytes(playlist_file_for(playlist));
    if (Status written = write_file_synced(system / (playlist.folder + ".temp"), bytes); !written) {
      return std::move(written).error();
    }
  }
  // PL.TXT last: until it is written the device keeps naming its old playlists.
  if (Status written = write_file_synced(system / "PL.TXT", pl_txt_bytes(plan.entries)); !written) {
    return std::move(written).error();
  }
  return backup;
}

}  // namespace velmora
