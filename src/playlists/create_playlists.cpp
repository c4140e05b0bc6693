#include "playlists/create_playlists.hpp"

#include <errno.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "playlists/backups.hpp"
#include "playlists/device_json.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/song_order.hpp"

namespace velmora {
namespace {

std::string playlist_file_name(const PlaylistPlan& playlist) {
  return playlist.folder + ".temp";
}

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

// The longest file name the file system that holds SYSTEM takes, in bytes; none known when
// it does not say.
std::optional<std::size_t> name_limit(const OpenFolder& system) {
  errno = 0;
  const long limit = fpathconf(system.fd.get(), _PC_NAME_MAX);
  if (limit <= 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(limit);
}

// Every playlist file name must fit before anything is backed up or written, or Create would
// stop half way with some playlists rewritten. The folder is display text, so the length that
// counts is that of the bytes written as the name.
Status check_playlist_names(const OpenFolder& system, const Plan& plan) {
  const std::optional<std::size_t> limit = name_limit(system);
  if (!limit) {
    return {};
  }
  for (const PlaylistPlan& playlist : plan.playlists) {
    const std::size_t length = playlist_file_name(playlist).size();
    if (length > *limit) {
      return FileError{ErrorKind::InvalidInput,
                       fmt::format("the folder name {} is too long for the headphones: its "
                                   "playlist file name would be {} bytes, and their file system "
                                   "takes at most {}",
                                   playlist.folder, length, *limit)};
    }
  }
  return {};
}

}  // namespace

Expected<std::string> create_playlists(const std::filesystem::path& root, const Plan& plan) {
  Expected<HeadphonesFolders> folders = open_system_folder(root);
  if (!folders) {
    return std::move(folders).error();
  }
  const OpenFolder& system = folders->system;
  if (Status fits = check_playlist_names(system, plan); !fits) {
    return std::move(fits).error();
  }
  Expected<std::string> backup = make_backup(folders->root, system, clock_now());
  if (!backup) {
    return backup;
  }
  for (const PlaylistPlan& playlist : plan.playlists) {
    const std::string bytes = playlist_file_bytes(playlist_file_for(playlist));
    if (Status written = write_file_synced(system, playlist_file_name(playlist), bytes); !written) {
      return std::move(written).error();
    }
  }
  // PL.TXT last: until it is written the device keeps naming its old playlists.
  if (Status written = write_file_synced(system, "PL.TXT", pl_txt_bytes(plan.entries)); !written) {
    return std::move(written).error();
  }
  // The new playlist files' names must survive a power cut as well as their bytes.
  if (Status synced = sync_folder(system); !synced) {
    return std::move(synced).error();
  }
  return backup;
}

}  // namespace velmora
