#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace velmora {

// The names the headphones give their folders and files. The device looks for exactly these
// bytes, so they are spelled here once.

// Folders directly in the headphones folder.
inline constexpr char kMusicFolder[] = "MUSIC";
inline constexpr char kSystemFolder[] = "SYSTEM";
inline constexpr char kBackupsFolder[] = "PLAYLIST_BACKUPS";  // the program's, not the device's

// Files in SYSTEM.
inline constexpr char kSongIndexFile[] = "allsong.lst";
inline constexpr char kPlaylistTableFile[] = "PL.TXT";
// A playlist's own file is its folder's name with this ending.
inline constexpr char kPlaylistFileEnding[] = ".temp";
// What PL.TXT names a playlist by: its folder's name with this ending.
inline constexpr char kPlaylistNameEnding[] = ".lst";

// The entry of PL.TXT for all songs, which comes first and names the song index.
inline constexpr char kAllSongsSortId[] = "00000000";
inline constexpr char kAllSongsPlaylistId[] = "ffffffff";

// Ids, positions and counts in the device's records: eight lowercase hexadecimal digits (more
// only for a value that needs them).
inline std::string device_hex(std::uint64_t value) {
  return fmt::format("{:08x}", value);
}

}  // namespace velmora
