#include "playlists/restore.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "playlists/backups.hpp"
#include "playlists/device_names.hpp"
#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

// Whether the part from the last "." is the playlist files' ending, case included, unless
// that "." starts the name (".temp" has no ending).
bool has_playlist_file_ending(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot) == kPlaylistFileEnding;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The song index among a folder's files, whatever its case; empty when there is none.
std::string song_index_of(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (is_song_index_name(name)) {
      return name;
    }
  }
  return {};
}

Expected<std::string> read_index(const OpenFolder& folder, const std::string& name) {
  if (name.empty()) {
    return os_error(ENOENT);
  }
  return read_file_at(folder, name, PathInFront::OnlyRefusals);
}

// Unreadable counts as no content, so two unreadable files are equal.
bool music_changed(const OpenFolder& system, const std::string& current, const OpenFolder& backup,
                   const std::string& saved) {
  const Expected<std::string> now = read_index(system, current);
  const Expected<std::string> then = read_index(backup, saved);
  if (now.has_value() != then.has_value()) {
    return true;
  }
  return now.has_value() && *now != *then;
}

}  // namespace

Expected<bool> restore_backup(const std::filesystem::path& root, const std::string& name) {
  // The backup and SYSTEM are opened before anything is made, and neither may be a link. The
  // backup comes first: its listing is the first thing a restore needs.
  Expected<OpenFolder> headphones = open_folder_by_path(root);
  if (!headphones) {
    return std::move(headphones).error();
  }
  Expected<OpenFolder> backup =
      open_folder_below(*headphones, std::string(kBackupsFolder) + '/' + name);
  if (!backup) {
    return std::move(backup).error();
  }
  Expected<std::vector<std::string>> saved = list_files(*backup);
  if (!saved) {
    return std::move(saved).error();
  }
  Expected<OpenFolder> opened_system = open_system_folder(*headphones);
  if (!opened_system) {
    return std::move(opened_system).error();
  }
  const OpenFolder& system = *opened_system;

  if (Expected<std::string> safety = make_backup(*headphones, system, clock_now()); !safety) {
    return std::move(safety).error();
  }
  Expected<std::vector<std::string>> present = list_files(system);
  if (!present) {
    return std::move(present).error();
  }

  // Playlist files made after the backup would otherwise linger beside the restored ones.
  for (const std::string& file : *present) {
    if (has_playlist_file_ending(file) && !contains(*saved, file)) {
      if (unlinkat(system.fd.get(), file.c_str(), 0) != 0) {
        return os_error(errno);
      }
    }
  }

  // The device owns its song index: restoring an old one would mismatch the music on it. A
  // FAT device may show it as ALLSONG.LST, and writing that name would overwrite it too.
  for (const std::string& file : *saved) {
    if (is_song_index_name(file)) {
      continue;
    }
    Expected<std::string> bytes = read_file_at(*backup, file, PathInFront::OnlyRefusals);
    if (!bytes) {
      return std::move(bytes).error();
    }
    if (Status written = write_file_synced(system, file, *bytes); !written) {
      return std::move(written).error();
    }
  }
  // The deletions and new names must survive a power cut as well as the bytes.
  if (Status synced = sync_folder(system); !synced) {
    return std::move(synced).error();
  }

  return music_changed(system, song_index_of(*present), *backup, song_index_of(*saved));
}

}  // namespace velmora
