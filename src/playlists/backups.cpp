#include "playlists/backups.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

// Creates root/PLAYLIST_BACKUPS (an existing folder is success) and opens it. Folders above it
// are never made: when the headphones are gone, their old mount point may be a folder of the
// computer's own disk, and nothing may be written there. Errors of the creation come back
// unchanged, without a path; a link in its place is refused with its path in front.
Expected<OpenFolder> open_backups_folder(const OpenFolder& root) {
  if (mkdirat(root.fd.get(), "PLAYLIST_BACKUPS", 0777) != 0) {
    // A folder that is there already is success, whatever the refusal said (a read-only file
    // system may answer EROFS before it looks).
    const int error = errno;
    struct stat info;
    if (fstatat(root.fd.get(), "PLAYLIST_BACKUPS", &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))) {
      return os_error(error);
    }
  }
  Expected<OpenFolder> backups = open_folder_below(root, "PLAYLIST_BACKUPS");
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

Expected<HeadphonesFolders> open_system_folder(const std::filesystem::path& root) {
  Expected<OpenFolder> headphones = open_headphones_folder(root);
  if (!headphones) {
    return std::move(headphones).error();
  }
  Expected<OpenFolder> system = open_folder_below(*headphones, "SYSTEM");
  if (!system) {
    return std::move(system).error();
  }
  return HeadphonesFolders{std::move(*headphones), std::move(*system)};
}

Expected<std::string> make_backup(const std::filesystem::path& root) {
  return make_backup(root, clock_now());
}

Expected<std::string> make_backup(const std::filesystem::path& root,
                                  std::chrono::system_clock::time_point now) {
  // floor, not a cast: a moment before 1970 must not round up into it, and 23:59:59.7
  // belongs to that day.
  return make_backup(root, std::chrono::floor<std::chrono::seconds>(now));
}

Expected<std::string> make_backup(const std::filesystem::path& root, std::chrono::sys_seconds now) {
  Expected<HeadphonesFolders> folders = open_system_folder(root);
  if (!folders) {
    return std::move(folders).error();
  }
  return make_backup(folders->root, folders->system, now);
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

}  // namespace velmora
