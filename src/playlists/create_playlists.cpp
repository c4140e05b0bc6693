#include "playlists/create_playlists.hpp"

#include <errno.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "playlists/backups.hpp"
#include "playlists/device_json.hpp"
#include "playlists/device_names.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/song_order.hpp"

namespace velmora {
namespace {

std::string playlist_file_name(const PlaylistPlan& playlist) {
  return playlist.folder + kPlaylistFileEnding;
}

PlaylistFile playlist_file_for(const PlaylistPlan& playlist) {
  PlaylistFile file;
  file.sort_id = playlist.sort_id;
  file.play_list_id = playlist.playlist_id;
  file.music_num = device_hex(playlist.songs.size());
  file.play_list_name = playlist.folder;
  const std::vector<std::size_t> order = song_order(playlist);
  file.music_list.reserve(order.size());
  for (const std::size_t position : order) {
    const Song& song = playlist.songs[position];
    file.music_list.push_back(SongRef{song.index, song.key});
  }
  return file;
}

// How a file system measures a name against its limit.
struct NameLimit {
  enum class Unit { Bytes, Utf16Units } unit = Unit::Bytes;
  std::size_t most = 0;
};

// FAT, exFAT and NTFS keep names as UTF-16 and take at most 255 units, whatever the kernel or
// FUSE says in bytes (vfat reports 765, exfat-fuse 255 though it takes 255 units of "é").
// Only FUSE mounts on a block device are exFAT or NTFS in practice, but statfs cannot tell
// them from other FUSE mounts, so those are judged by UTF-16 units too.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kFuseMagic = 0x65735546;
constexpr std::size_t kUtf16NameMost = 255;

// The limit of the file system that holds SYSTEM; none known when it does not say.
std::optional<NameLimit> name_limit(const OpenFolder& system) {
  struct statfs info;
  if (fstatfs(system.fd.get(), &info) == 0) {
    const long type = static_cast<long>(info.f_type);
    if (type == kMsdosMagic || type == kExfatMagic || type == kNtfsMagic || type == kNtfs3Magic ||
        type == kFuseMagic) {
      return NameLimit{NameLimit::Unit::Utf16Units, kUtf16NameMost};
    }
  }
  errno = 0;
  const long limit = fpathconf(system.fd.get(), _PC_NAME_MAX);
  if (limit <= 0) {
    return std::nullopt;
  }
  return NameLimit{NameLimit::Unit::Bytes, static_cast<std::size_t>(limit)};
}

// The name is valid UTF-8 (the folder is display text): one unit per character, two for one
// beyond the Basic Multilingual Plane.
std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) {
      units += byte >= 0xF0 ? 2 : 1;
    }
  }
  return units;
}

// Every playlist file name must fit before anything is backed up or written, or Create would
// stop half way with some playlists rewritten. The folder is display text, so the length that
// counts is that of the name as written.
Status check_playlist_names(const OpenFolder& system, const Plan& plan) {
  const std::optional<NameLimit> limit = name_limit(system);
  if (!limit) {
    return {};
  }
  const bool in_bytes = limit->unit == NameLimit::Unit::Bytes;
  for (const PlaylistPlan& playlist : plan.playlists) {
    const std::string name = playlist_file_name(playlist);
    const std::size_t length = in_bytes ? name.size() : utf16_units(name);
    if (length > limit->most) {
      return FileError{
          ErrorKind::InvalidInput,
          fmt::format("the folder name {} is too long for the headphones: its "
                      "playlist file name would be {} {}, and their file system "
                      "takes at most {}",
                      playlist.folder, length, in_bytes ? "bytes" : "characters", limit->most)};
    }
  }
  return {};
}

}  // namespace

Expected<std::string> create_playlists(const std::filesystem::path& root, const Plan& plan) {
  Expected<HeadphonesFolders> folders = open_headphones_and_system(root);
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
  if (Status written = write_file_synced(system, kPlaylistTableFile, pl_txt_bytes(plan.entries));
      !written) {
    return std::move(written).error();
  }
  // The new playlist files' names must survive a power cut as well as their bytes.
  if (Status synced = sync_folder(system); !synced) {
    return std::move(synced).error();
  }
  return backup;
}

}  // namespace velmora
