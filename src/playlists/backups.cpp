#include "playlists/backups.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "playlists/file_helpers.hpp"

namespace velmora {
namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates root/PLAYLIST_BACKUPS; an existing folder is success. Folders above it are never
// made: when the headphones are gone, their old mount point may be a folder of the computer's
// own disk, and nothing may be written there. Errors come back unchanged, without a path.
Status create_backups_folder(const std::filesystem::path& path) {
  if (mkdir(path.c_str(), 0777) == 0) {
    return {};
  }
  const int error = errno;
  if (is_folder(path)) {
    return {};
  }
  return os_error(error);
}

// Makes root/PLAYLIST_BACKUPS/<stamp>, or <stamp>-1, <stamp>-2, ... when the name is taken.
// A taken name is learnt only from mkdir's refusal, so a racing writer cannot trick us.
Expected<std::string> create_backup_folder(const std::filesystem::path& backups,
                                           const std::string& stamp) {
  std::string name = stamp;
  std::int32_t counter = 1;
  bool counter_exhausted = false;
  while (true) {
    const std::filesystem::path folder = backups / name;
    if (mkdir(folder.c_str(), 0777) == 0) {
      return name;
    }
    const int error = errno;
    if (error != EEXIST || counter_exhausted) {
      return io_error_with_path(os_error(error), folder);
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

Expected<std::string> make_backup(const std::filesystem::path& root) {
  return make_backup(root, std::chrono::system_clock::now());
}

Expected<std::string> make_backup(const std::filesystem::path& root,
                                  std::chrono::system_clock::time_point now) {
  // floor, not a cast: a moment before 1970 must not round up into it, and 23:59:59.7
  // belongs to that day.
  Expected<std::string> stamp = backup_stamp(std::chrono::floor<std::chrono::seconds>(now));
  if (!stamp) {
    return stamp;
  }
  const std::filesystem::path backups = root / "PLAYLIST_BACKUPS";
  if (Status made = create_backups_folder(backups); !made) {
    return std::move(made).error();
  }
  Expected<std::string> name = create_backup_folder(backups, *stamp);
  if (!name) {
    return name;
  }
  const std::filesystem::path system = root / "SYSTEM";
  const std::filesystem::path backup = backups / *name;
  Expected<std::vector<std::string>> files = list_files(system);
  if (!files) {
    return std::move(files).error();
  }
  for (const std::string& file : *files) {
    Expected<std::string> bytes = read_file(system / file);
    if (!bytes) {
      return std::move(bytes).error();
    }
    if (Status copied = write_file_synced(backup / file, *bytes); !copied) {
      return std::move(copied).error();
    }
  }
  return name;
}

}  // namespace velmora
