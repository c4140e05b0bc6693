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
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "playlists/device_json.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/folder_handle.hpp"
#include "playlists/folder_name_key.hpp"
#include "playlists/playlist_ids.hpp"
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

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

// Opens `relative` ('/'-separated names) below an open folder one name at a time, never
// following a link.
Expected<int> open_below(int base, const char* relative) {
  int current = base;
  std::string name;
  for (;;) {
    const char* slash = std::strchr(relative, '/');
    const char* next_name = relative;
    if (slash != nullptr) {
      name.assign(relative, slash);
      next_name = name.c_str();
    }
    const int next = openat(current, next_name, kFolderFlags);
    const int error = errno;
    if (current != base) {
      close(current);
    }
    if (next < 0) {
      return os_error(error);
    }
    if (slash == nullptr) {
      return next;
    }
    current = next;
    relative = slash + 1;
  }
}

// Opens a waiting folder relative to its parent's listing, or to the nearest folder above it
// that kept one.
Expected<int> open_pending(const PendingFolder& folder) {
  if (over_path_limit(folder.path)) {
    return os_error(ENAMETOOLONG);
  }
  const HeldFolder* base = folder.parent.get();
  while (base->listing == nullptr) {
    base = base->parent.get();
  }
  return open_below(dirfd(base->listing), folder.path.c_str() + base->prefix_size);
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
    if (is_dot_or_dot_dot(entry->d_name)) {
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

bool stat_is(const fs::path& path, mode_t type) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

std::string out_of_memory_text(const fs::path& root) {
  return fmt::format("{}: out of memory while opening the headphones", display_path(root));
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

Plan group_into_plan(const std::vector<MusicFile>& files, AllSongs all_songs,
                     std::unordered_set<std::string> ids) {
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

  ids.insert("ffffffff");
  Plan plan;
  plan.playlists.reserve(ordered.size());
  plan.entries.reserve(ordered.size() + 1);
  plan.entries.push_back(PlTxtEntry{"00000000", "ffffffff", all_songs.music_num, "allsong.lst"});
  std::size_t position = 0;
  for (FolderGroup* folder_group : ordered) {
    ++position;
    PlaylistPlan playlist;
    playlist.sort_id = fmt::format("{:08x}", position);
    playlist.playlist_id = draw_playlist_id(ids);
    playlist.folder = std::move(folder_group->folder);
    playlist.songs = std::move(folder_group->songs);
    plan.entries.push_back(PlTxtEntry{playlist.sort_id, playlist.playlist_id,
                                      fmt::format("{:08x}", playlist.songs.size()),
                                      playlist.folder + ".lst"});
    plan.playlists.push_back(std::move(playlist));
  }
  return plan;
}

}  // namespace

bool looks_like_headphones(const fs::path& folder) {
  return stat_is(folder / "MUSIC", S_IFDIR) && stat_is(folder / "SYSTEM" / "allsong.lst", S_IFREG);
}

namespace {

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

}  // namespace

Status collect_music_files(const fs::path& folder, std::vector<MusicFile>& files) {
  // The top folder may be reached through a link, as the headphones folder may.
  const int top = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    return os_error(errno);
  }
  return walk_music_tree(top, folder.native(), files);
}

Status collect_music_files(const OpenFolder& headphones, std::vector<MusicFile>& files) {
  Expected<OpenFolder> music = open_folder_below(headphones, "MUSIC");
  if (!music) {
    return std::move(music).error();
  }
  const std::string path = music->path.native();
  return walk_music_tree(music->fd.release(), path, files);
}

static PlanOrError build_plan_unguarded(const fs::path& root) {
  // Only names are looked up in the headphones folder and SYSTEM, so neither needs to be
  // listable; what is read there is allsong.lst and PL.TXT alone.
  Expected<OpenFolder> headphones = open_headphones_folder(root, FolderAccess::SearchOnly);
  if (!headphones) {
    return std::move(headphones).error().text;
  }
  std::vector<MusicFile> files;
  if (Status walked = collect_music_files(*headphones, files); !walked) {
    return std::move(walked).error().text;
  }

  const fs::path all_songs_path = root / "SYSTEM" / "allsong.lst";
  Expected<OpenFolder> system =
      open_folder_below(*headphones, "SYSTEM", FolderWalk::Best, FolderAccess::SearchOnly);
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

PlanOrError build_plan(const fs::path& root) {
  // Everything the open holds grows with the device's contents; a device that asks for more
  // memory than there is gets an error like any other bad device, and what the open held is
  // freed before the text is made.
  try {
    return build_plan_unguarded(root);
  } catch (const std::bad_alloc&) {
  }
  return out_of_memory_text(root);
}

std::string not_headphones_message(const fs::path& folder) {
  return fmt::format(
      "{} doesn't look like Suunto headphones: it needs a MUSIC folder and a SYSTEM/allsong.lst "
      "file.",
      display_path(folder));
}

}  // namespace velmora
