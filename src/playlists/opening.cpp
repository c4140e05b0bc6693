#include "playlists/opening.hpp"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "playlists/device_json.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/folder_handle.hpp"
#include "playlists/playlist_ids.hpp"
#include "playlists/song_count.hpp"
#include "playlists/text_display.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kIntervalsPerSecond = 10'000'000;

// Times far outside what any file system stores are held at the ends of the range rather
// than overflowing.
FileTime file_time_of(const struct timespec& time) {
  const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec);
  std::int64_t intervals = 0;
  if (__builtin_add_overflow(seconds, kSecondsFrom1601To1970, &intervals) ||
      __builtin_mul_overflow(intervals, kIntervalsPerSecond, &intervals) ||
      __builtin_add_overflow(intervals, static_cast<std::int64_t>(time.tv_nsec / 100),
                             &intervals)) {
    return seconds < 0 ? std::numeric_limits<FileTime>::min()
                       : std::numeric_limits<FileTime>::max();
  }
  return intervals;
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Lists one folder: songs go straight into `files`, real directories into `subfolders`, both
// in listing order. The listing is closed before this returns.
Status list_music_folder(const std::string& folder, std::vector<MusicFile>& files,
                         std::vector<std::string>& subfolders) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) {
    return os_error(errno);
  }
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '/') {
    prefix.push_back('/');
  }
  const std::size_t prefix_size = prefix.size();
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(listing);
    if (entry == nullptr) {
      const int error = errno;
      closedir(listing);
      if (error != 0) {
        return os_error(error);
      }
      return {};
    }
    if (is_dot_or_dot_dot(entry->d_name)) {
      continue;
    }
    prefix.resize(prefix_size);
    prefix.append(entry->d_name);
    if (entry->d_type == DT_DIR) {
      subfolders.push_back(prefix);
      continue;
    }
    struct stat status;
    if (lstat(prefix.c_str(), &status) != 0) {
      const int error = errno;
      closedir(listing);
      return os_error(error);
    }
    if (entry->d_type == DT_UNKNOWN && S_ISDIR(status.st_mode)) {
      subfolders.push_back(prefix);
      continue;
    }
    files.push_back(MusicFile{prefix, file_time_of(status.st_mtim)});
  }
}

bool stat_is(const fs::path& path, mode_t type) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

std::string count_mismatch_message(std::size_t file_count, std::uint64_t song_count) {
  return fmt::format(
      "The MUSIC folder has {} files, but the headphones know about {} songs.\n\n"
      "Your headphones haven't indexed the latest music yet. Eject them, let them sync in the "
      "Suunto app, reconnect, and try again. Also make sure MUSIC contains only songs (no "
      "pictures, text files, etc.).",
      file_count, song_count);
}

// The playlist ids of the PL.TXT on the headphones, when there is one. Its metadata is asked
// following links, as "is there one" always was; the reading itself never follows a link.
Expected<std::unordered_set<std::string>> ids_in_use(const OpenFolder& system) {
  std::unordered_set<std::string> ids;
  struct stat status;
  if (fstatat(system.fd.get(), "PL.TXT", &status, 0) != 0) {
    return ids;
  }
  auto bytes = read_file_at(system, "PL.TXT", PathInFront::Always);
  if (!bytes) {
    return std::move(bytes).error();
  }
  const fs::path pl_txt = system.path / "PL.TXT";
  auto entries = read_pl_txt(*bytes);
  if (!entries) {
    return json_error_with_path(std::move(entries).error(), pl_txt);
  }
  for (PlTxtEntry& entry : *entries) {
    ids.insert(std::move(entry.play_list_id));
  }
  return ids;
}

struct FolderGroup {
  std::size_t song_count = 0;
  std::vector<Song> songs;
};

// Where the file name starts in a walked file's path, and the folder that holds it: the walk
// joins every name with a single '/'.
struct PathParts {
  std::string_view parent;
  std::string_view folder_name;
  std::size_t name_start = 0;
};

PathParts split_file_path(std::string_view path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return parts;
  }
  parts.parent = path.substr(0, slash);
  parts.name_start = slash + 1;
  const std::size_t folder_slash = parts.parent.rfind('/');
  parts.folder_name =
      folder_slash == std::string_view::npos ? parts.parent : parts.parent.substr(folder_slash + 1);
  return parts;
}

struct FileSlot {
  FolderGroup* group = nullptr;
  std::size_t name_start = 0;
};

Plan group_into_plan(const std::vector<MusicFile>& files, AllSongs all_songs,
                     std::unordered_set<std::string> ids) {
  // The files of one folder come one after another in the walk, so the folder's group is
  // looked up once per folder, not once per file.
  std::map<std::string, FolderGroup> groups;
  std::vector<FileSlot> slots;
  slots.reserve(files.size());
  std::string_view previous_parent;
  FolderGroup* group = nullptr;
  for (const MusicFile& file : files) {
    const PathParts parts = split_file_path(file.path);
    if (group == nullptr || parts.parent != previous_parent) {
      group = &groups[to_display_text(parts.folder_name)];
      previous_parent = parts.parent;
    }
    ++group->song_count;
    slots.push_back(FileSlot{group, parts.name_start});
  }
  for (auto& [name, folder_group] : groups) {
    folder_group.songs.reserve(folder_group.song_count);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SongRef& ref = all_songs.music_list[i];
    const std::string_view name = std::string_view(files[i].path).substr(slots[i].name_start);
    slots[i].group->songs.push_back(
        Song{to_display_text(name), std::move(ref.index), std::move(ref.key), files[i].modified});
  }

  ids.insert("ffffffff");
  Plan plan;
  plan.playlists.reserve(groups.size());
  plan.entries.reserve(groups.size() + 1);
  plan.entries.push_back(PlTxtEntry{"00000000", "ffffffff", all_songs.music_num, "allsong.lst"});
  std::size_t position = 0;
  for (auto& [folder, folder_group] : groups) {
    ++position;
    PlaylistPlan playlist;
    playlist.sort_id = fmt::format("{:08x}", position);
    playlist.playlist_id = draw_playlist_id(ids);
    playlist.folder = folder;
    playlist.songs = std::move(folder_group.songs);
    plan.entries.push_back(PlTxtEntry{playlist.sort_id, playlist.playlist_id,
                                      fmt::format("{:08x}", playlist.songs.size()),
                                      folder + ".lst"});
    plan.playlists.push_back(std::move(playlist));
  }
  return plan;
}

}  // namespace

bool looks_like_headphones(const fs::path& folder) {
  return stat_is(folder / "MUSIC", S_IFDIR) && stat_is(folder / "SYSTEM" / "allsong.lst", S_IFREG);
}

Status collect_music_files(const fs::path& folder, std::vector<MusicFile>& files) {
  // Pending folders are kept on an explicit stack, the next one at the back, so that depth
  // costs neither call stack nor open listings.
  std::vector<std::string> pending{folder.native()};
  std::vector<std::string> subfolders;
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    subfolders.clear();
    if (Status listed = list_music_folder(current, files, subfolders); !listed) {
      return listed;
    }
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
      pending.push_back(std::move(*it));
    }
  }
  return {};
}

PlanOrError build_plan(const fs::path& root) {
  std::vector<MusicFile> files;
  if (Status walked = collect_music_files(root / "MUSIC", files); !walked) {
    return std::move(walked).error().text;
  }

  const fs::path all_songs_path = root / "SYSTEM" / "allsong.lst";
  Expected<OpenFolder> headphones = open_headphones_folder(root);
  if (!headphones) {
    return io_error_with_path(std::move(headphones).error(), all_songs_path).text;
  }
  Expected<OpenFolder> system = open_folder_below(*headphones, "SYSTEM");
  if (!system) {
    return std::move(system).error().text;
  }
  auto bytes = read_file_at(*system, "allsong.lst", PathInFront::Always);
  if (!bytes) {
    return std::move(bytes).error().text;
  }
  auto all_songs = read_all_songs(*bytes);
  if (!all_songs) {
    return json_error_with_path(std::move(all_songs).error(), all_songs_path).text;
  }

  auto ids = ids_in_use(*system);
  if (!ids) {
    return std::move(ids).error().text;
  }

  const std::optional<std::uint64_t> song_count = parse_song_count(all_songs->music_num);
  if (!song_count) {
    return fmt::format("allsong.lst has an invalid song count: {}", all_songs->music_num);
  }
  if (files.size() != *song_count || all_songs->music_list.size() != files.size()) {
    return count_mismatch_message(files.size(), *song_count);
  }

  return group_into_plan(files, std::move(*all_songs), std::move(*ids));
}

std::string not_headphones_message(const fs::path& folder) {
  return fmt::format(
      "{} doesn't look like Suunto headphones: it needs a MUSIC folder and a SYSTEM/allsong.lst "
      "file.",
      display_path(folder));
}

}  // namespace velmora
