#include "playlists/restore.hpp"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "playlists/backups.hpp"
#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

// The part after the last ".", unless that "." starts the name (".temp" has none).
bool has_temp_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "temp";
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Unreadable counts as no content, so two unreadable files are equal.
bool music_changed(const std::filesystem::path& current, const std::filesystem::path& saved) {
  const Expected<std::string> now = read_file(current);
  const Expected<std::string> then = read_file(saved);
  if (now.has_value() != then.has_value()) {
    return true;
  }
  return now.has_value() && *now != *then;
}

}  // namespace

Expected<bool> restore_backup(const std::filesystem::path& root, const std::string& name) {
  const std::filesystem::path backup = root / "PLAYLIST_BACKUPS" / name;
  const std::filesystem::path system = root / "SYSTEM";

  Expected<std::vector<std::string>> saved = list_files(backup);
  if (!saved) {
    return std::move(saved).error();
  }
  if (Expected<std::string> safety = make_backup(root); !safety) {
    return std::move(safety).error();
  }
  Expected<std::vector<std::string>> present = list_files(system);
  if (!present) {
    return std::move(present).error();
  }

  // Playlist files made after the backup would otherwise linger beside the restored ones.
  for (const std::string& file : *present) {
    if (has_temp_extension(file) && !contains(*saved, file)) {
      if (unlink((system / file).c_str()) != 0) {
        return os_error(errno);
      }
    }
  }

  // The device owns its song index: restoring an old one would mismatch the music on it.
  for (const std::string& file : *saved) {
    if (file == "allsong.lst") {
      continue;
    }
    Expected<std::string> bytes = read_file(backup / file);
    if (!bytes) {
      return std::move(bytes).error();
    }
    if (Status written = write_file_synced(system / file, *bytes); !written) {
      return std::move(written).error();
    }
  }

  return music_changed(system / "allsong.lst", backup / "allsong.lst");
}

}  // namespace velmora
