/*
 * Builds the fixtures and checks that the fault tests share. CreateFixture::build and
 * RestoreFixture::build lay out a SYSTEM folder (and, for restore, a chosen backup) under a root
 * and record snapshots of it before any run. After a run, Outcome::of turns the procedure's result
 * into a kind. check_create or check_restore compares SYSTEM and PLAYLIST_BACKUPS with those
 * snapshots, returns a list of problems and names a complete new backup through its out parameter.
 * check_recovery then restores that backup and compares SYSTEM with the snapshot. Snapshots hold
 * only the top-level regular files, keyed by file name, so files in subfolders take part in no
 * comparison.
 */
#include "faults/fault_fixture.hpp"

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "playlists/restore.hpp"

namespace velmora::faults {
namespace {

// Creates the folder and its parents, then each file, through write_file; any failed write throws.
void write_all(const fs::path& folder, const FileMap& files) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : files) {
    write_file(folder / name, bytes);
  }
}

// Returns false when text is shorter than prefix, and true for an empty prefix. Because of this,
// state_of classes a target that was truncated to zero bytes as Partial.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Large enough to take two pages on a tmpfs, so that a full drive cuts it in the middle.
std::string allsong_lst(char last_key) {
  // The 5000 padding bytes make the file long; last_key is the only difference between the SYSTEM
  // copy ('3') and the backup's copy ('9').
  std::string pad(5000, 'x');
  // Doubled braces are literal braces in fmt; only the two single {} are filled in.
  return fmt::format(
      "{{\"musicNum\":\"3\",\"musicList\":[{{\"index\":\"I1\",\"key\":\"K1\"}},"
      "{{\"index\":\"I2\",\"key\":\"K2\"}},{{\"index\":\"I3\",\"key\":\"K{}\"}}],"
      "\"pad\":\"{}\"}}",
      last_key, pad);
}

Song song(std::string name, std::string index, std::string key, FileTime modified) {
  return Song{std::move(name), std::move(index), std::move(key), modified};
}

enum class TargetState { Old, New, Partial, Corrupt };

// How a file the run may write stands: as before (or still absent), as intended, cut short,
// or something no run can leave.
TargetState state_of(const FileMap& before, const FileMap& after, const std::string& name,
                     const std::string& intended) {
  // The checks run in order, and the first one that matches decides the state.
  const auto now = after.find(name);
  const auto was = before.find(name);
  if (now == after.end()) {
    // A target that did not exist before and still does not is Old (never written). One that
    // existed and is gone is Corrupt, because these runs never delete a target.
    return was == before.end() ? TargetState::Old : TargetState::Corrupt;
  }
  // Checked before the Old test, so a target whose intended bytes equal its previous bytes counts
  // as New.
  if (now->second == intended) {
    return TargetState::New;
  }
  if (was != before.end() && now->second == was->second) {
    return TargetState::Old;
  }
  // Any prefix of the intended bytes, the empty one included, counts as Partial. For example, a
  // file holding "{\"sortId\"" on its way to a longer intended text is Partial.
  if (starts_with(intended, now->second)) {
    return TargetState::Partial;
  }
  return TargetState::Corrupt;
}

// A backup that a run left behind: complete (every regular file of SYSTEM as it was, nothing
// else), or cut short by the failure (copies that are prefixes of their originals, at most one
// of them incomplete). Anything else is reported.
bool inspect_backup(const fs::path& folder, const FileMap& system_before,
                    std::vector<std::string>& problems) {
  const FileMap copies = snapshot_files(folder);
  const std::set<std::string> names = entry_names(folder);
  // The name count also catches entries that snapshot_files skips. A backup whose regular files
  // match exactly but which also holds a subfolder has one more name than copies, so it is not
  // complete.
  bool complete = copies == system_before && names.size() == copies.size();
  if (complete) {
    return true;
  }
  // Counts copies whose bytes differ from their original. Originals with no copy at all are not
  // counted, since a cut-short backup may simply not have reached them.
  int cut = 0;
  for (const auto& name : names) {
    const auto copy = copies.find(name);
    const auto original = system_before.find(name);
    // Covers a subfolder or symlink, which has no entry in copies, and a file with no counterpart
    // in SYSTEM.
    if (copy == copies.end() || original == system_before.end()) {
      problems.push_back(fmt::format("backup {} holds {}, which is no file of SYSTEM",
                                     folder.filename().string(), name));
      continue;
    }
    if (copy->second != original->second) {
      ++cut;
      if (!starts_with(original->second, copy->second)) {
        problems.push_back(fmt::format("backup copy {} is not a prefix of the original", name));
      }
    }
  }
  if (cut > 1) {
    problems.push_back(
        fmt::format("backup {} has {} incomplete copies", folder.filename().string(), cut));
  }
  // Returns false even when no problem was recorded: a backup that was properly cut short is not
  // reported, but it is not usable for recovery either.
  return false;
}

// The backup folders that the run added; at most one may be new.
std::optional<std::string> new_backup(const fs::path& root, const std::set<std::string>& before,
                                      std::vector<std::string>& problems) {
  std::vector<std::string> added;
  // entry_names returns a sorted set, so front() below is the lexicographically first added name.
  for (const auto& name : entry_names(root / "PLAYLIST_BACKUPS")) {
    if (!before.contains(name)) {
      added.push_back(name);
    }
  }
  if (added.size() > 1) {
    problems.push_back(fmt::format("{} new backups instead of at most one", added.size()));
  }
  if (added.empty()) {
    return std::nullopt;
  }
  return added.front();
}

// The backup the run added, when it holds SYSTEM as it was before the run; what is wrong with
// any other added backup is reported.
std::optional<std::string> complete_new_backup(const fs::path& root,
                                               const std::set<std::string>& backups_before,
                                               const FileMap& system_before,
                                               std::vector<std::string>& problems) {
  const auto added = new_backup(root, backups_before, problems);
  // An added backup is returned only when inspect_backup finds it complete; a cut-short one yields
  // nullopt, with any faults already pushed.
  if (added && inspect_backup(root / "PLAYLIST_BACKUPS" / *added, system_before, problems)) {
    return added;
  }
  return std::nullopt;
}

void check_outcome_error(const fs::path& root, const Outcome& outcome,
                         const std::optional<ErrorExpectation>& error,
                         std::vector<std::string>& problems) {
  // Only failures are examined here; a success where an error was expected is caught by the
  // caller's check of the outcome kind.
  if (outcome.kind != Outcome::Kind::Failed) {
    return;
  }
  if (!error) {
    problems.push_back("failed although nothing failed: " + outcome.error.text);
    return;
  }
  for (auto& problem : check_error(root, outcome.error, *error)) {
    problems.push_back(std::move(problem));
  }
}

}  // namespace

// Parents are created first. The file is truncated, so an existing file is replaced rather than
// appended to. A stream that failed at opening or writing throws.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// The error_code overloads make a missing folder yield an empty map instead of throwing.
// is_regular_file follows symlinks, which is why symlinks are excluded explicitly. Subfolders are
// skipped.
FileMap snapshot_files(const fs::path& folder) {
  FileMap files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      std::ifstream in(it->path(), std::ios::binary);
      files[it->path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return files;
}

// Every kind of entry is included (files, folders, symlinks); a missing folder yields an empty
// set.
std::set<std::string> entry_names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

std::set<int> open_fds() {
  std::set<int> fds;
  // Without /proc the set is empty, so a before-and-after comparison is 0 against 0 and always
  // passes.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    return fds;
  }
  // opendir itself holds a descriptor while listing; leaving it out keeps the count equal to what
  // the process held before the call.
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    // Skips "." and "..", the only names here that are not descriptor numbers.
    if (entry->d_name[0] != '.') {
      const int fd = atoi(entry->d_name);
      if (fd != own) {
        fds.insert(fd);
      }
    }
  }
  closedir(dir);
  return fds;
}

int count_open_fds() {
  return static_cast<int>(open_fds().size());
}

// A successful create reports the name of its backup.
Outcome Outcome::of(const Expected<std::string>& result) {
  Outcome outcome;
  if (result) {
    outcome.kind = Kind::Succeeded;
    outcome.backup_name = result.value();
  } else {
    outcome.kind = Kind::Failed;
    outcome.error = result.error();
  }
  return outcome;
}

// A successful restore reports whether the music changed.
Outcome Outcome::of(const Expected<bool>& result) {
  Outcome outcome;
  if (result) {
    outcome.kind = Kind::Succeeded;
    outcome.music_changed = result.value();
  } else {
    outcome.kind = Kind::Failed;
    outcome.error = result.error();
  }
  return outcome;
}

std::string Outcome::describe() const {
  switch (kind) {
    case Kind::Crashed:
      return "crashed";
    case Kind::Succeeded:
      return fmt::format("succeeded ({}{})", backup_name, music_changed ? ", music changed" : "");
    case Kind::Failed:
      return "failed: " + error.text;
  }
  // Reached only for a kind value outside the three that are listed.
  return "?";
}

// Pairs the FileError that os_error gives for this errno with the rule for whether a path must
// stand in front of the text.
ErrorExpectation ErrorExpectation::os(int errno_value, PathPrefix prefix) {
  return ErrorExpectation{os_error(errno_value), prefix};
}

Plan create_fixture_plan() {
  PlaylistPlan jazz;
  jazz.sort_id = "00000001";
  jazz.playlist_id = "0badf00d";
  jazz.folder = "Jazz";
  // The songs are listed out of name order. Under NameAToZ, "a one.mp3" (I1) comes before "b
  // two.mp3" (I2), which is the order in the expected Jazz.temp bytes.
  jazz.songs = {song("b two.mp3", "I2", "K2", 200), song("a one.mp3", "I1", "K1", 100)};
  jazz.order = SortOrder::NameAToZ;
  PlaylistPlan rock;
  rock.sort_id = "00000002";
  rock.playlist_id = "0000beef";
  rock.folder = "Rock";
  rock.songs = {song("c.mp3", "I3", "K3", 300)};
  rock.order = SortOrder::NewestFirst;
  Plan plan;
  plan.playlists = {jazz, rock};
  plan.entries = {
      {"00000000", "ffffffff", "3", "allsong.lst"},
      {"00000001", "0badf00d", "00000002", "Jazz.lst"},
      {"00000002", "0000beef", "00000001", "Rock.lst"},
  };
  return plan;
}

CreateFixture CreateFixture::build(const fs::path& root) {
  CreateFixture fixture;
  fixture.root = root;
  // Each planned playlist folder exists under MUSIC, as in a real device layout.
  fs::create_directories(root / "MUSIC" / "Jazz");
  fs::create_directories(root / "MUSIC" / "Rock");
  // Rock.temp is a target and will be overwritten. Old.temp, allsong.lst and device.dat are not
  // targets, so check_create requires them to stay byte for byte as they are.
  write_all(root / "SYSTEM",
            {
                {"allsong.lst", allsong_lst('3')},
                {"PL.TXT",
                 "[{\"sortId\":\"00000000\",\"playListId\":\"ffffffff\",\"musicNum\":\"2\","
                 "\"playListName\":\"allsong.lst\"},{\"sortId\":\"00000001\",\"playListId\":"
                 "\"11111111\",\"musicNum\":\"00000002\",\"playListName\":\"Rock.lst\"}]"},
                {"Rock.temp", "{\"playListName\":\"Rock\",\"from\":\"an earlier run\"}"},
                {"Old.temp", "{\"playListName\":\"Old\"}"},
                {"device.dat", std::string("\0\1\2device", 9)},
            });
  // Lies in a subfolder, so no snapshot sees it, and a complete backup must not contain it.
  write_file(root / "SYSTEM" / "sub" / "inner.txt", "not part of any backup");

  fixture.plan = create_fixture_plan();

  fixture.writes = {
      {"Jazz.temp",
       "{\"sortId\":\"00000001\",\"playListId\":\"0badf00d\",\"musicNum\":\"00000002\","
       "\"playListName\":\"Jazz\",\"musicList\":[{\"index\":\"I1\",\"key\":\"K1\"},"
       "{\"index\":\"I2\",\"key\":\"K2\"}]}"},
      {"Rock.temp",
       "{\"sortId\":\"00000002\",\"playListId\":\"0000beef\",\"musicNum\":\"00000001\","
       "\"playListName\":\"Rock\",\"musicList\":[{\"index\":\"I3\",\"key\":\"K3\"}]}"},
      {"PL.TXT",
       "[{\"sortId\":\"00000000\",\"playListId\":\"ffffffff\",\"musicNum\":\"3\","
       "\"playListName\":\"allsong.lst\"},{\"sortId\":\"00000001\",\"playListId\":\"0badf00d\","
       "\"musicNum\":\"00000002\",\"playListName\":\"Jazz.lst\"},{\"sortId\":\"00000002\","
       "\"playListId\":\"0000beef\",\"musicNum\":\"00000001\",\"playListName\":\"Rock.lst\"}]"},
  };
  // The snapshots are taken after everything has been written, so they are exactly what a run
  // starts from.
  fixture.system_before = snapshot_files(root / "SYSTEM");
  fixture.backups_before = entry_names(root / "PLAYLIST_BACKUPS");
  return fixture;
}

// The SYSTEM that a successful restore must leave. With build's data: Jazz.temp and Extra.temp are
// gone, Rock.temp and PL.TXT hold the backup's bytes, Pop.temp is added, and allsong.lst keeps key
// 3 because the backup's copy is never taken.
FileMap RestoreFixture::restored_system() const {
  FileMap after = system_before;
  for (const auto& name : deletable) {
    after.erase(name);
  }
  for (const auto& [name, bytes] : chosen_files) {
    if (name != "allsong.lst") {
      after[name] = bytes;
    }
  }
  return after;
}

RestoreFixture RestoreFixture::build(const fs::path& root) {
  RestoreFixture fixture;
  fixture.root = root;
  fixture.chosen = "2024-05-01T10-00-00Z";
  fs::create_directories(root / "MUSIC");
  const FileMap system = {
      {"allsong.lst", allsong_lst('3')},
      {"PL.TXT", "[{\"playListName\":\"current table\"}]"},
      {"Rock.temp", "{\"playListName\":\"Rock\",\"state\":\"current\"}"},
      {"Jazz.temp", "{\"playListName\":\"Jazz\",\"state\":\"made after the backup\"}"},
      {"Extra.temp", "{\"playListName\":\"Extra\"}"},
      {"song.TEMP", "spared: the extension is not exactly temp"},
      {".temp", "spared: no extension"},
      {"notes.txt", "spared: not a playlist file"},
  };
  fixture.chosen_files = {
      {"allsong.lst", allsong_lst('9')},
      {"PL.TXT", "[{\"playListName\":\"table of the backup\"}]"},
      {"Rock.temp", "{\"playListName\":\"Rock\",\"state\":\"backed up\"}"},
      {"Pop.temp", "{\"playListName\":\"Pop\",\"state\":\"only in the backup\"}"},
  };
  write_all(root / "SYSTEM", system);
  write_file(root / "SYSTEM" / "sub" / "inner.txt", "not part of any backup");
  const fs::path chosen = root / "PLAYLIST_BACKUPS" / fixture.chosen;
  write_all(chosen, fixture.chosen_files);
  // snapshot_files skips subfolders, so this file is not part of chosen_files, and check_restore
  // does not expect it in SYSTEM.
  write_file(chosen / "nested" / "ignored.temp", "subfolders of a backup play no part");

  fixture.system_before = snapshot_files(root / "SYSTEM");
  fixture.deletable = {"Jazz.temp", "Extra.temp"};
  // Depends on system_before, deletable and chosen_files, so it has to come after all three are
  // set.
  fixture.system_after = fixture.restored_system();
  fixture.music_changed = true;
  fixture.backups_before = entry_names(root / "PLAYLIST_BACKUPS");
  return fixture;
}

std::vector<std::string> check_error(const fs::path& root, const FileError& error,
                                     const ErrorExpectation& expected) {
  std::vector<std::string> problems;
  // The kinds are compared as integers, which is how the message prints them.
  if (error.kind != expected.base.kind) {
    problems.push_back(fmt::format("error kind {} instead of {} ({})", static_cast<int>(error.kind),
                                   static_cast<int>(expected.base.kind), error.text));
  }
  const std::string suffix = ": " + expected.base.text;
  // Three shapes are accepted. The bare text is allowed unless Always is required. A path under
  // root, then ": ", then the text is allowed unless Never is required. For example, with root
  // /tmp/t/AQUA, "/tmp/t/AQUA/SYSTEM: No such file or directory (os error 2)" matches the second
  // shape.
  if (error.text == expected.base.text) {
    if (expected.prefix == PathPrefix::Always) {
      problems.push_back("error without the path in front: " + error.text);
    }
  } else if (error.text.size() > suffix.size() &&
             error.text.compare(error.text.size() - suffix.size(), suffix.size(), suffix) == 0 &&
             starts_with(error.text, root.string() + "/")) {
    if (expected.prefix == PathPrefix::Never) {
      problems.push_back("error with a path in front: " + error.text);
    }
  } else {
    problems.push_back(
        fmt::format("error text \"{}\" instead of \"{}\"", error.text, expected.base.text));
  }
  return problems;
}

std::vector<std::string> check_create(const CreateFixture& fixture, const Outcome& outcome,
                                      const std::optional<ErrorExpectation>& error,
                                      std::optional<std::string>& complete_backup) {
  std::vector<std::string> problems;
  // Cleared first, so a value left from an earlier call is never mistaken for this run's backup.
  complete_backup.reset();
  check_outcome_error(fixture.root, outcome, error, problems);

  const FileMap after = snapshot_files(fixture.root / "SYSTEM");
  std::set<std::string> targets;
  for (const auto& [name, bytes] : fixture.writes) {
    targets.insert(name);
  }
  // Files that are not targets must keep their bytes, and no non-target file may appear.
  for (const auto& [name, bytes] : fixture.system_before) {
    if (!targets.contains(name) && (!after.contains(name) || after.at(name) != bytes)) {
      problems.push_back(fmt::format("SYSTEM/{} changed or vanished", name));
    }
  }
  for (const auto& [name, bytes] : after) {
    if (!targets.contains(name) && !fixture.system_before.contains(name)) {
      problems.push_back(fmt::format("SYSTEM/{} appeared", name));
    }
  }

  // Files are written one after another in plan order, PL.TXT last: finished ones, then at
  // most one cut short, then untouched ones.
  bool touched = false;
  bool stopped = false;
  bool all_new = true;
  for (const auto& [name, intended] : fixture.writes) {
    const TargetState state = state_of(fixture.system_before, after, name, intended);
    if (state == TargetState::Corrupt) {
      problems.push_back(fmt::format("SYSTEM/{} holds bytes no run writes", name));
    }
    if (state != TargetState::New) {
      all_new = false;
    }
    if (state != TargetState::Old) {
      touched = true;
    }
    // Once a target is Partial or Old, every later target must still be Old. For example, Jazz
    // New, Rock Partial, PL.TXT Old passes, but Jazz Old, Rock New is reported.
    if (stopped && state != TargetState::Old) {
      problems.push_back(fmt::format("SYSTEM/{} was written after an earlier file failed", name));
    }
    if (state == TargetState::Partial || state == TargetState::Old) {
      stopped = true;
    }
  }

  complete_backup =
      complete_new_backup(fixture.root, fixture.backups_before, fixture.system_before, problems);
  const bool complete = complete_backup.has_value();
  // Any target that left the Old state means SYSTEM was touched, which is allowed only when a
  // complete new backup exists.
  if (touched && !complete) {
    problems.push_back("SYSTEM was changed without a complete backup of it");
  }
  for (const auto& [name, bytes] : fixture.backup_contents_before) {
    if (snapshot_files(fixture.root / "PLAYLIST_BACKUPS" / name) != bytes) {
      problems.push_back("earlier backup " + name + " changed");
    }
  }
  if (outcome.kind == Outcome::Kind::Succeeded) {
    if (!all_new) {
      problems.push_back("reported success but not every file was written");
    }
    // A success must name exactly the backup that was found complete.
    if (!complete || outcome.backup_name != *complete_backup) {
      problems.push_back("reported success without naming its complete backup");
    }
  }
  return problems;
}

std::vector<std::string> check_restore(const RestoreFixture& fixture, const Outcome& outcome,
                                       const std::optional<ErrorExpectation>& error,
                                       std::optional<std::string>& complete_backup) {
  std::vector<std::string> problems;
  complete_backup.reset();
  check_outcome_error(fixture.root, outcome, error, problems);

  const fs::path chosen = fixture.root / "PLAYLIST_BACKUPS" / fixture.chosen;
  // A restore only reads the chosen backup; any change to its files is reported.
  if (snapshot_files(chosen) != fixture.chosen_files) {
    problems.push_back("the chosen backup changed");
  }

  const FileMap after = snapshot_files(fixture.root / "SYSTEM");
  bool touched = false;
  bool copied = false;
  bool all_deleted = true;
  bool all_copied = true;
  int cut = 0;
  // A deletable file must either be gone or be unchanged. Files that are neither deletable nor in
  // the backup, plus allsong.lst, must stay as they were.
  for (const auto& [name, bytes] : fixture.system_before) {
    if (fixture.deletable.contains(name)) {
      if (!after.contains(name)) {
        touched = true;
      } else {
        all_deleted = false;
        if (after.at(name) != bytes) {
          problems.push_back(fmt::format("SYSTEM/{} changed instead of being deleted", name));
        }
      }
    } else if (!fixture.chosen_files.contains(name) || name == "allsong.lst") {
      if (!after.contains(name) || after.at(name) != bytes) {
        problems.push_back(fmt::format("SYSTEM/{} changed or vanished", name));
      }
    }
  }
  // allsong.lst is skipped because a restore never copies it from the backup.
  for (const auto& [name, bytes] : fixture.chosen_files) {
    if (name == "allsong.lst") {
      continue;
    }
    const TargetState state = state_of(fixture.system_before, after, name, bytes);
    if (state == TargetState::Corrupt) {
      problems.push_back(fmt::format("SYSTEM/{} holds bytes no run writes", name));
    }
    if (state == TargetState::Partial) {
      ++cut;
    }
    if (state != TargetState::New) {
      all_copied = false;
    }
    if (state != TargetState::Old) {
      touched = true;
      copied = true;
    }
  }
  for (const auto& [name, bytes] : after) {
    if (!fixture.system_before.contains(name) && !fixture.chosen_files.contains(name)) {
      problems.push_back(fmt::format("SYSTEM/{} appeared", name));
    }
  }
  if (cut > 1) {
    problems.push_back(fmt::format("{} files in SYSTEM cut short", cut));
  }
  // A restore must finish every deletion before it copies any file.
  if (copied && !all_deleted) {
    problems.push_back("a file was copied before every deletion was done");
  }

  complete_backup =
      complete_new_backup(fixture.root, fixture.backups_before, fixture.system_before, problems);
  const bool complete = complete_backup.has_value();
  if (touched && !complete) {
    problems.push_back("SYSTEM was changed without a complete safety backup");
  }
  if (outcome.kind == Outcome::Kind::Succeeded) {
    // Success requires SYSTEM to equal restored_system exactly, not just that every step was
    // reached.
    if (after != fixture.system_after || !all_copied || !all_deleted) {
      problems.push_back("reported success but SYSTEM is not the restored state");
    }
    if (outcome.music_changed != fixture.music_changed) {
      problems.push_back("music_changed is wrong");
    }
    if (!complete) {
      problems.push_back("reported success without a complete safety backup");
    }
  }
  return problems;
}

std::vector<std::string> check_recovery(const fs::path& root, const std::string& backup,
                                        const FileMap& system_before) {
  std::vector<std::string> problems;
  // Runs the real restore with nothing failing. Afterwards the top-level files of SYSTEM must
  // equal system_before exactly, with none missing, differing or left over.
  const auto result = restore_backup(root, backup);
  if (!result) {
    problems.push_back(
        fmt::format("restoring {} with nothing failing: {}", backup, result.error().text));
    return problems;
  }
  const FileMap after = snapshot_files(root / "SYSTEM");
  for (const auto& [name, bytes] : system_before) {
    if (!after.contains(name)) {
      problems.push_back(fmt::format("after restoring {}, SYSTEM/{} is missing", backup, name));
    } else if (after.at(name) != bytes) {
      problems.push_back(fmt::format("after restoring {}, SYSTEM/{} differs", backup, name));
    }
  }
  for (const auto& [name, bytes] : after) {
    if (!system_before.contains(name)) {
      problems.push_back(fmt::format("after restoring {}, SYSTEM/{} is left over", backup, name));
    }
  }
  return problems;
}

// Each problem goes on its own indented line. An empty list gives an empty string, so appending it
// to a passing expectation adds nothing.
std::string join_problems(const std::vector<std::string>& problems) {
  std::string text;
  for (const auto& problem : problems) {
    text += "\n  - " + problem;
  }
  return text;
}

}  // namespace velmora::faults
