#include "playlists/backups.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "playlists/device_names.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/text_display.hpp"

namespace velmora {
namespace {

// Creates root/PLAYLIST_BACKUPS (an existing folder is success) and opens it. Folders above it
// are never made: when the headphones are gone, their old mount point may be a folder of the
// computer's own disk, and nothing may be written there. Errors of the creation come back
// unchanged, without a path; a link in its place is refused with its path in front.
Expected<OpenFolder> open_backups_folder(const OpenFolder& root) {
  if (mkdirat(root.fd.get(), kBackupsFolder, 0777) != 0) {
    // A folder that is there already is success, whatever the refusal said (a read-only file
    // system may answer EROFS before it looks).
    const int error = errno;
    struct stat info;
    if (fstatat(root.fd.get(), kBackupsFolder, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))) {
      return os_error(error);
    }
  }
  Expected<OpenFolder> backups = open_folder_below(root, kBackupsFolder);
  if (!backups && backups.error().kind == ErrorKind::NotADirectory) {
    // A file holds the name: the folder could not be made because the name is taken.
    return os_error(EEXIST);
  }
  return backups;
}

// Makes root/PLAYLIST_BACKUPS/<stamp>, or <stamp>-1, <stamp>-2, ... when the name is taken.
// A taken name is learnt only from mkdir's refusal, so a racing writer cannot trick us.
Expected<std::string> create_backup_folder(const OpenFolder& backups, const std::string& stamp) {
  std::string name = stamp;
  std::int32_t counter = 1;
  bool counter_exhausted = false;
  while (true) {
    if (mkdirat(backups.fd.get(), name.c_str(), 0777) == 0) {
      return name;
    }
    const int error = errno;
    if (error != EEXIST || counter_exhausted) {
      return io_error_with_path(os_error(error), backups.path / name);
    }
    name = fmt::format("{}-{}", stamp, counter);
    if (counter == std::numeric_limits<std::int32_t>::max()) {
      counter_exhausted = true;
    } else {
      ++counter;
    }
  }
}

}  // namespace

Expected<std::string> backup_stamp(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  constexpr sys_seconds first{sys_days{year{1970} / January / 1}};
  constexpr sys_seconds past_last{sys_days{year{10000} / January / 1}};
  if (time < first || time >= past_last) {
    return FileError{ErrorKind::InvalidInput, "the system clock is outside the years 1970 to 9999"};
  }
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}-{:02}-{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

std::chrono::sys_seconds clock_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::chrono::sys_seconds{std::chrono::seconds{now.tv_sec}};
}

Expected<std::string> make_backup(const OpenFolder& root, const OpenFolder& system,
                                  std::chrono::sys_seconds now) {
  Expected<std::string> stamp = backup_stamp(now);
  if (!stamp) {
    return stamp;
  }
  Expected<OpenFolder> backups = open_backups_folder(root);
  if (!backups) {
    return std::move(backups).error();
  }
  Expected<std::string> name = create_backup_folder(*backups, *stamp);
  if (!name) {
    return name;
  }
  // The new folder's name must survive a power cut as well as the files in it.
  if (Status synced = sync_folder(*backups); !synced) {
    return std::move(synced).error();
  }
  Expected<OpenFolder> backup = open_folder_below(*backups, *name);
  if (!backup) {
    return std::move(backup).error();
  }
  Expected<std::vector<std::string>> files = list_files(system);
  if (!files) {
    return std::move(files).error();
  }
  for (const std::string& file : *files) {
    Expected<std::string> bytes = read_file_at(system, file, PathInFront::OnlyRefusals);
    if (!bytes) {
      return std::move(bytes).error();
    }
    if (Status copied = write_file_synced(*backup, file, *bytes); !copied) {
      return std::move(copied).error();
    }
  }
  if (Status synced = sync_folder(*backup); !synced) {
    return std::move(synced).error();
  }
  return name;
}

std::vector<std::string> list_backups(const std::filesystem::path& root) {
  Expected<OpenFolder> headphones = open_folder_by_path(root, FolderAccess::SearchOnly);
  if (!headphones) {
    return {};
  }
  return list_backups(*headphones);
}

std::vector<std::string> list_backups(const OpenFolder& root) {
  std::vector<std::string> names;
  // PLAYLIST_BACKUPS itself must be a real folder: one that is a link lists nothing, as a
  // missing one, so that no folder of the computer's shows up as backups to restore.
  Expected<OpenFolder> backups = open_folder_below(root, kBackupsFolder);
  if (!backups) {
    return names;
  }
  DirHandle dir(fdopendir(backups->fd.get()));
  if (dir.get() == nullptr) {
    return names;
  }
  const int folder = backups->fd.release();  // the listing owns it now
  // A failing readdir ends the listing like its end does: what was found is kept.
  while (const dirent* entry = readdir(dir.get())) {
    if (is_dot_entry(entry->d_name)) {
      continue;
    }
    struct stat info;
    if (fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
      names.push_back(to_display_text(entry->d_name));
    }
  }
  // Descending byte order puts the latest stamp first. std::string compares its bytes as
  // unsigned char, which is the byte order we want.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return b < a; });
  return names;
}

}  // namespace velmora
