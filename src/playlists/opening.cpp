#include "playlists/opening.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "playlists/device_json.hpp"
#include "playlists/device_names.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/folder_name_key.hpp"
#include "playlists/song_count.hpp"
#include "playlists/song_order.hpp"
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

// A walked folder whose listing stays open while subfolders of it wait to be opened relative to
// it; the last waiting subfolder to be opened closes it. Past kMostHeldListings, a folder keeps
// no listing, and its subfolders are reached from the nearest folder that kept one.
struct HeldFolder {
  HeldFolder(DIR* listing, std::size_t prefix_size, std::shared_ptr<HeldFolder> parent)
      : listing(listing), prefix_size(prefix_size), parent(std::move(parent)) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() {
    if (listing != nullptr) {
      closedir(listing);
    }
  }

  DIR* listing;             // null when it kept none
  std::size_t prefix_size;  // the folder's path with its '/': where a subfolder's name starts
  std::shared_ptr<HeldFolder> parent;
};

constexpr int kMostHeldListings = 16;

struct PendingFolder {
  std::string path;
  std::shared_ptr<HeldFolder> parent;
};

struct Walk {
  std::vector<MusicFile>& files;
  std::vector<PendingFolder> pending;  // the next folder at the back
  std::vector<std::string> subfolders;
  int held_listings = 0;
};

// A path the system could no longer look up is refused as it would refuse it, although the walk
// itself never hands it a whole path.
bool over_path_limit(const std::string& path) {
  return path.size() >= PATH_MAX;
}

// Opens a waiting folder relative to its parent's listing, or to the nearest folder above it
// that kept one. One openat per name: a kernel that filters openat2 would cost every folder a
// refused call first.
Expected<int> open_pending(const PendingFolder& folder) {
  if (over_path_limit(folder.path)) {
    return os_error(ENAMETOOLONG);
  }
  const HeldFolder* base = folder.parent.get();
  while (base->listing == nullptr) {
    base = base->parent.get();
  }
  const int fd = open_folder_beneath(dirfd(base->listing), folder.path.c_str() + base->prefix_size,
                                     FolderWalk::PerComponent, FolderAccess::List);
  if (fd < 0) {
    return os_error(errno);
  }
  return fd;
}

// Lists one open folder: songs go straight into the walk's files, real directories into its
// subfolders, both in listing order. Files' times are asked relative to the folder. Gives the
// listing back, read to its end, for the subfolders to be opened from; closes it on failure.
Expected<DIR*> list_music_folder(int fd, const std::string& folder, Walk& walk) {
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    close(fd);
    return os_error(error);
  }
  std::string path = folder;
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
  }
  const std::size_t prefix_size = path.size();
  const auto fail = [&](int error) -> Expected<DIR*> {
    closedir(listing);
    return os_error(error);
  };
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) {
        return fail(errno);
      }
      return listing;
    }
    if (is_dot_entry(entry->d_name)) {
      continue;
    }
    path.resize(prefix_size);
    path.append(entry->d_name);
    if (entry->d_type == DT_DIR) {
      walk.subfolders.push_back(path);
      continue;
    }
    if (over_path_limit(path)) {
      return fail(ENAMETOOLONG);
    }
    struct stat status;
    if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(errno);
    }
    if (entry->d_type == DT_UNKNOWN && S_ISDIR(status.st_mode)) {
      walk.subfolders.push_back(path);
      continue;
    }
    walk.files.push_back(MusicFile{path, file_time_of(status.st_mtim)});
  }
}

// Lists the folder open at `fd` and queues its subfolders, keeping its listing open for them
// while the budget allows.
Status walk_folder(int fd, const std::string& path, std::shared_ptr<HeldFolder> parent,
                   Walk& walk) {
  walk.subfolders.clear();
  auto listed = list_music_folder(fd, path, walk);
  if (!listed) {
    return std::move(listed).error();
  }
  DIR* listing = *listed;
  if (walk.subfolders.empty()) {
    closedir(listing);
    return {};
  }
  const std::size_t prefix_size =
      path.empty() || path.back() != '/' ? path.size() + 1 : path.size();
  std::shared_ptr<HeldFolder> held;
  if (walk.held_listings < kMostHeldListings) {
    ++walk.held_listings;
    // The count drops again when the last subfolder lets go of it.
    held = std::shared_ptr<HeldFolder>(new HeldFolder(listing, prefix_size, nullptr),
                                       [&walk](HeldFolder* folder) {
                                         --walk.held_listings;
                                         delete folder;
                                       });
  } else {
    closedir(listing);
    // Its subfolders are opened from the nearest folder above that kept its listing.
    held = std::make_shared<HeldFolder>(nullptr, prefix_size, std::move(parent));
  }
  for (auto it = walk.subfolders.rbegin(); it != walk.subfolders.rend(); ++it) {
    walk.pending.push_back(PendingFolder{std::move(*it), held});
  }
  return {};
}

// `path` relative to `at`, links followed.
bool stat_is(int at, const fs::path& path, mode_t type) {
  struct stat status;
  return fstatat(at, path.c_str(), &status, 0) == 0 && (status.st_mode & S_IFMT) == type;
}

// The test of looks_like_headphones on `folder` relative to `at`.
bool looks_like_headphones_at(int at, const fs::path& folder) {
  return stat_is(at, folder / kMusicFolder, S_IFDIR) &&
         stat_is(at, folder / kSystemFolder / kSongIndexFile, S_IFREG);
}

FileError out_of_memory_error(const fs::path& root) {
  return FileError{
      ErrorKind::OutOfMemory,
      fmt::format("{}: out of memory while opening the headphones", display_path(root))};
}

FileError count_mismatch_error(std::size_t file_count, std::uint64_t song_count) {
  return FileError{
      ErrorKind::InvalidData,
      fmt::format(
          "The {music} folder has {files} files, but the headphones know about {songs} songs.\n\n"
          "Your headphones haven't indexed the latest music yet. Eject them, let them sync in the "
          "Suunto app, reconnect, and try again. Also make sure {music} contains only songs (no "
          "pictures, text files, etc.).",
          fmt::arg("music", kMusicFolder), fmt::arg("files", file_count),
          fmt::arg("songs", song_count))};
}

// The playlist ids of the PL.TXT on the headphones, when there is one. Its metadata is asked
// following links, as "is there one" always was; the reading itself never follows a link.
Expected<std::unordered_set<std::string>> ids_in_use(const OpenFolder& system) {
  std::unordered_set<std::string> ids;
  struct stat status;
  if (fstatat(system.fd.get(), kPlaylistTableFile, &status, 0) != 0) {
    return ids;
  }
  auto bytes = read_file_at(system, kPlaylistTableFile, PathInFront::Always);
  if (!bytes) {
    return std::move(bytes).error();
  }
  auto entries = read_pl_txt(*bytes);
  if (!entries) {
    return json_error_with_path(std::move(entries).error(), system.path / kPlaylistTableFile);
  }
  for (PlTxtEntry& entry : *entries) {
    ids.insert(std::move(entry.play_list_id));
  }
  return ids;
}

struct FolderGroup {
  std::string folder;  // the spelling met first in walk order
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

// The last '/' before `end`; memrchr, because names can be long and a byte loop showed up in
// profiles of opens with long names.
std::size_t last_slash(std::string_view path, std::size_t end) {
  const void* found = memrchr(path.data(), '/', end);
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - path.data());
}

PathParts split_file_path(std::string_view path) {
  PathParts parts;
  const std::size_t slash = last_slash(path, path.size());
  if (slash == std::string_view::npos) {
    return parts;
  }
  parts.parent = path.substr(0, slash);
  parts.name_start = slash + 1;
  const std::size_t folder_slash = last_slash(path, slash);
  parts.folder_name =
      folder_slash == std::string_view::npos ? parts.parent : parts.parent.substr(folder_slash + 1);
  return parts;
}

struct FileSlot {
  FolderGroup* group = nullptr;
  std::size_t name_start = 0;
};

// `ids` holds the ids of the old PL.TXT: no new playlist may take one of them.
Plan group_into_plan(const std::vector<MusicFile>& files, AllSongs all_songs,
                     std::unordered_set<std::string> ids,
                     const std::function<std::uint32_t()>& draw) {
  // The files of one folder come one after another in the walk, so the folder's group is
  // looked up once per folder, not once per file.
  std::unordered_map<std::string, FolderGroup> groups;
  std::vector<FileSlot> slots;
  slots.reserve(files.size());
  std::string_view previous_parent;
  FolderGroup* group = nullptr;
  for (const MusicFile& file : files) {
    const PathParts parts = split_file_path(file.path);
    if (group == nullptr || parts.parent != previous_parent) {
      std::string folder = to_display_text(parts.folder_name);
      group = &groups[folder_name_key(folder)];
      if (group->song_count == 0) {
        group->folder = std::move(folder);
      }
      previous_parent = parts.parent;
    }
    ++group->song_count;
    slots.push_back(FileSlot{group, parts.name_start});
  }
  std::vector<FolderGroup*> ordered;
  ordered.reserve(groups.size());
  for (auto& [folded, folder_group] : groups) {
    folder_group.songs.reserve(folder_group.song_count);
    ordered.push_back(&folder_group);
  }
  // Different keys never share a spelling, so the order is total.
  std::sort(ordered.begin(), ordered.end(),
            [](const FolderGroup* a, const FolderGroup* b) { return a->folder < b->folder; });
  for (std::size_t i = 0; i < files.size(); ++i) {
    SongRef& ref = all_songs.music_list[i];
    const std::string_view name = std::string_view(files[i].path).substr(slots[i].name_start);
    slots[i].group->songs.push_back(
        Song{to_display_text(name), std::move(ref.index), std::move(ref.key), files[i].modified});
  }

  ids.insert(kAllSongsPlaylistId);
  Plan plan;
  plan.playlists.reserve(ordered.size());
  plan.entries.reserve(ordered.size() + 1);
  plan.entries.push_back(
      PlTxtEntry{kAllSongsSortId, kAllSongsPlaylistId, all_songs.music_num, kSongIndexFile});
  std::size_t position = 0;
  for (FolderGroup* folder_group : ordered) {
    ++position;
    PlaylistPlan playlist;
    playlist.sort_id = device_hex(position);
    playlist.playlist_id = draw_playlist_id(ids, draw);
    playlist.folder = std::move(folder_group->folder);
    playlist.songs = std::move(folder_group->songs);
    plan.entries.push_back(PlTxtEntry{playlist.sort_id, playlist.playlist_id,
                                      device_hex(playlist.songs.size()),
                                      playlist.folder + kPlaylistNameEnding});
    plan.playlists.push_back(std::move(playlist));
  }
  return plan;
}

// Walks the tree of the folder open at `top`, which it takes over. Below it every folder is
// opened relative to the one that listed it and links are never followed. Waiting folders are
// kept on an explicit stack, so depth costs no call stack, and a folder's listing stays open
// only while its subfolders wait, within a fixed budget.
Status walk_music_tree(int top, const std::string& folder, std::vector<MusicFile>& files) {
  Walk walk{files, {}, {}, 0};
  if (Status listed = walk_folder(top, folder, nullptr, walk); !listed) {
    return listed;
  }
  while (!walk.pending.empty()) {
    PendingFolder current = std::move(walk.pending.back());
    walk.pending.pop_back();
    auto fd = open_pending(current);
    if (!fd) {
      walk.pending.clear();
      return std::move(fd).error();
    }
    // Once the folder is listed, the last of its parent's subfolders to be opened closes the
    // parent's listing.
    if (Status listed = walk_folder(*fd, current.path, std::move(current.parent), walk); !listed) {
      walk.pending.clear();
      return listed;
    }
  }
  return {};
}

PlanOrError build_plan_unguarded(const OpenFolder& headphones,
                                 const std::function<std::uint32_t()>& draw) {
  std::vector<MusicFile> files;
  if (Status walked = collect_music_files(headphones, files); !walked) {
    return std::move(walked).error();
  }

  // Only names are looked up in SYSTEM, so it need not be listable; what is read there is
  // allsong.lst and PL.TXT alone.
  Expected<OpenFolder> system = open_system_folder(headphones, FolderAccess::SearchOnly);
  if (!system) {
    return std::move(system).error();
  }
  auto bytes = read_file_at(*system, kSongIndexFile, PathInFront::Always);
  if (!bytes) {
    return std::move(bytes).error();
  }
  auto all_songs = read_all_songs(*bytes);
  if (!all_songs) {
    return json_error_with_path(std::move(all_songs).error(), system->path / kSongIndexFile);
  }

  auto ids = ids_in_use(*system);
  if (!ids) {
    return std::move(ids).error();
  }

  const std::optional<std::uint64_t> song_count = parse_song_count(all_songs->music_num);
  if (!song_count) {
    return FileError{ErrorKind::InvalidData, fmt::format("{} has an invalid song count: {}",
                                                         kSongIndexFile, all_songs->music_num)};
  }
  if (files.size() != *song_count || all_songs->music_list.size() != files.size()) {
    return count_mismatch_error(files.size(), *song_count);
  }

  return group_into_plan(files, std::move(*all_songs), std::move(*ids), draw);
}

// Everything the open holds grows with the device's contents; a device that asks for more
// memory than there is gets an error like any other bad device, and what the open held is
// freed before the text is made.
template <typename Open>
PlanOrError guarded(const fs::path& root, const Open& open) {
  try {
    return open();
  } catch (const std::bad_alloc&) {
  }
  return out_of_memory_error(root);
}

}  // namespace

bool looks_like_headphones(const fs::path& folder) {
  return looks_like_headphones_at(AT_FDCWD, folder);
}

bool looks_like_headphones(const OpenFolder& folder) {
  return looks_like_headphones_at(folder.fd.get(), {});
}

Status collect_music_files(const fs::path& folder, std::vector<MusicFile>& files) {
  // The top folder may be reached through a link, as the headphones folder may.
  Expected<OpenFolder> top = open_folder_by_path(folder);
  if (!top) {
    return std::move(top).error();
  }
  return walk_music_tree(top->fd.release(), folder.native(), files);
}

Status collect_music_files(const OpenFolder& headphones, std::vector<MusicFile>& files) {
  Expected<OpenFolder> music = open_folder_below(headphones, kMusicFolder);
  if (!music) {
    return std::move(music).error();
  }
  const std::string path = music->path.native();
  return walk_music_tree(music->fd.release(), path, files);
}

PlanOrError build_plan(const OpenFolder& headphones, const std::function<std::uint32_t()>& draw) {
  return guarded(headphones.path, [&] { return build_plan_unguarded(headphones, draw); });
}

PlanOrError build_plan(const fs::path& root, const std::function<std::uint32_t()>& draw) {
  return guarded(root, [&]() -> PlanOrError {
    // Only names are looked up in the headphones folder, so it need not be listable.
    Expected<OpenFolder> headphones = open_folder_by_path(root, FolderAccess::SearchOnly);
    if (!headphones) {
      return std::move(headphones).error();
    }
    return build_plan_unguarded(*headphones, draw);
  });
}

std::string not_headphones_message(const fs::path& folder) {
  return fmt::format(
      "{folder} doesn't look like Suunto headphones: it needs a {music} folder and a "
      "{system}/{index} file.",
      fmt::arg("folder", display_path(folder)), fmt::arg("music", kMusicFolder),
      fmt::arg("system", kSystemFolder), fmt::arg("index", kSongIndexFile));
}

}  // namespace velmora
