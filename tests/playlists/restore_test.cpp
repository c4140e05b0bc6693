/*
 * Tests restore_backup, which puts a named backup folder from PLAYLIST_BACKUPS back into SYSTEM.
 * Each fixture test builds an AQUA tree in a temporary folder and takes a backup at a fixed old
 * moment through back_up. It then alters SYSTEM, restores, and checks several results: SYSTEM's
 * entries and bytes, the safety backup the restore leaves beside the fixed one, the returned flag
 * telling whether the song index differs, and the error kind and text on failure. Some tests hold
 * descriptors or compare stat results to check inode identity, and two drop root's override
 * capabilities so that permission bits refuse.
 */
#include "playlists/restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "permission_bits.hpp"
#include "playlists/backups.hpp"
#include "playlists/file_helpers.hpp"
#include "playlists/sandbox_folders.hpp"
#include "support/backup_by_path.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::backup_by_path;
using ::testing::ElementsAre;
using testing::PermissionBitsApply;
using testing::read_whole_file;
using ::testing::SizeIs;
using testing::TempDir;
using ::testing::UnorderedElementsAre;

// An old moment, so that the safety backups made with the real clock list before it.
const system_clock::time_point kBackupTime = sys_days{2020y / March / 1} + 12h;
// The name back_up asserts backup_by_path gives for kBackupTime, so tests can address the fixed
// backup without listing folders.
const std::string kBackup = "2020-03-01T12-00-00Z";

// Lists only the direct entries of folder, without descending, and sorts them so ElementsAre can
// compare in a fixed order.
std::vector<std::string> sorted_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts with a fresh TempDir holding AQUA/SYSTEM/allsong.lst with "index v1". Every
// backup made by back_up therefore carries that index, and a restore that leaves the index alone
// reports no change.
class RestoreBackup : public ::testing::Test {
 protected:
  RestoreBackup() {
    root = dir.path() / "AQUA";
    system = root / "SYSTEM";
    backups = root / "PLAYLIST_BACKUPS";
    backup = backups / kBackup;
    dir.write("AQUA/SYSTEM/allsong.lst", "index v1");
  }

  // Makes the backup from SYSTEM as it is now, at the fixed old moment.
  void back_up() {
    // A failed ASSERT here returns only from back_up, not from the calling test, which keeps
    // running.
    const Expected<std::string> name = backup_by_path(root, kBackupTime);
    ASSERT_TRUE(name) << name.error().text;
    ASSERT_EQ(*name, kBackup);
  }

  void write_system(const std::string& name, const std::string& bytes) {
    dir.write(fs::path("AQUA/SYSTEM") / name, bytes);
  }
  std::string system_file(const std::string& name) const { return read_whole_file(system / name); }

  // The safety backups: every backup but the fixed one.
  std::vector<std::string> safety_backups() const {
    // Removing kBackup leaves the folders restore_backup added: one per restore that got past its
    // safety backup, including one that failed later.
    std::vector<std::string> names = list_backups(root);
    std::erase(names, kBackup);
    return names;
  }

  TempDir dir;
  fs::path root;
  fs::path system;
  fs::path backups;
  fs::path backup;
};

// The flag is false because allsong.lst still holds the fixture's index. Jazz.temp, absent from
// the backup, is deleted. The single safety backup records SYSTEM just before the restore,
// Jazz.temp and the new table included, and the fixed backup itself is left unchanged.
TEST_F(RestoreBackup, PutsPlaylistsBackAndKeepsASafetyCopy) {
  write_system("PL.TXT", "old table");
  write_system("Rock.temp", "old rock");
  back_up();
  write_system("PL.TXT", "new table");
  write_system("Rock.temp", "new rock");
  write_system("Jazz.temp", "new jazz");

  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_TRUE(changed) << changed.error().text;
  EXPECT_FALSE(*changed);
  EXPECT_THAT(sorted_entries(system), ElementsAre("PL.TXT", "Rock.temp", "allsong.lst"));
  EXPECT_EQ(system_file("PL.TXT"), "old table");
  EXPECT_EQ(system_file("Rock.temp"), "old rock");

  const std::vector<std::string> safety = safety_backups();
  ASSERT_THAT(safety, SizeIs(1));
  const fs::path saved = backups / safety[0];
  EXPECT_THAT(sorted_entries(saved),
              ElementsAre("Jazz.temp", "PL.TXT", "Rock.temp", "allsong.lst"));
  EXPECT_EQ(read_whole_file(saved / "Jazz.temp"), "new jazz");
  EXPECT_EQ(read_whole_file(saved / "PL.TXT"), "new table");
  EXPECT_THAT(sorted_entries(backup), ElementsAre("PL.TXT", "Rock.temp", "allsong.lst"));
}

// The backup holds only allsong.lst, so every .temp name below is absent from it. A name is
// deleted only when it ends in lowercase .temp with at least one character before that suffix:
// ".temp" stays, "..temp" goes. Case variants and longer suffixes stay, and PL.TXT stays as a
// table.
TEST_F(RestoreBackup, DeletesOnlyFilesWithTheExactTempExtension) {
  back_up();  // holds allsong.lst alone
  struct Case {
    const char* name;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {"song.temp", true},      {"a.b.temp", true},   {"..temp", true},     {".a.temp", true},
      {".temp", false},         {"temp", false},      {"song.TEMP", false}, {"song.Temp", false},
      {"song.temp.bak", false}, {"notes.txt", false}, {"PL.TXT", false},    {"song.temp.", false},
  };
  for (const Case& c : cases) {
    // Each file's content is just its name; only its existence is checked afterwards.
    write_system(c.name, c.name);
  }
  ASSERT_TRUE(restore_backup(root, kBackup));
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(system / c.name), !c.deleted) << c.name;
  }
}

// A playlist file the backup also holds is written over where it is, never deleted first and
// made anew: were it deleted, a restore that stops before its copy would leave it missing.
// A descriptor held open on each file keeps its inode in use, so a file that is deleted and
// made again cannot come back under the same inode.
TEST_F(RestoreBackup, PlaylistFilesTheBackupHoldsAreOverwrittenWhereTheyAre) {
  write_system("Rock.temp", "old rock");
  write_system("Jazz.temp", "old jazz, the longer one");
  write_system("PL.TXT", "old table");
  back_up();
  struct Case {
    const char* name;
    std::string now;                   // in SYSTEM at the restore
    std::optional<std::string> after;  // absent: deleted
  };
  const std::vector<Case> cases = {
      {"Rock.temp", "new rock, longer than the old", "old rock"},
      {"Jazz.temp", "new jazz", "old jazz, the longer one"},
      {"PL.TXT", "new table", "old table"},
      {"Pop.temp", "made later", std::nullopt},
      {"notes.txt", "not the backup's", "not the backup's"},
  };
  // held[i] belongs to cases[i], so the checks below can pair each descriptor with its
  // expectation.
  std::vector<Fd> held;
  for (const Case& c : cases) {
    write_system(c.name, c.now);
    held.emplace_back(open((system / c.name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(held.back().get(), 0) << c.name;
  }

  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_TRUE(changed) << changed.error().text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    struct stat opened;
    ASSERT_EQ(fstat(held[i].get(), &opened), 0);
    if (!c.after) {
      // A link count of 0 on the held descriptor means the name was removed and only the open
      // descriptor keeps the inode alive.
      EXPECT_EQ(opened.st_nlink, 0u);
      EXPECT_FALSE(fs::exists(system / c.name));
      continue;
    }
    // One link and the same inode as the name now in SYSTEM show the file was written in place.
    // notes.txt, neither a .temp file nor in the backup, is left untouched under its inode.
    EXPECT_EQ(opened.st_nlink, 1u);
    struct stat named;
    ASSERT_EQ(stat((system / c.name).c_str(), &named), 0);
    EXPECT_EQ(named.st_ino, opened.st_ino);
    // The buffer is one byte longer than both contents together, so leftover bytes cannot be cut
    // off. For Rock.temp that is 29 + 8 + 1 = 38 bytes: an untruncated file would read back 29
    // bytes instead of the 8 of "old rock".
    std::string through_held(c.now.size() + c.after->size() + 1, '\0');
    // pread reads from offset 0 whatever the descriptor's position, and the result is shortened to
    // the bytes actually read.
    const ssize_t read = pread(held[i].get(), through_held.data(), through_held.size(), 0);
    ASSERT_GE(read, 0);
    through_held.resize(static_cast<std::size_t>(read));
    EXPECT_EQ(through_held, *c.after);
  }
}

// The backup holds rock.temp while SYSTEM holds Rock.temp. Because names are compared with case,
// Rock.temp counts as absent from the backup and is deleted, and rock.temp is copied back.
TEST_F(RestoreBackup, NamesAreComparedWithCase) {
  write_system("rock.temp", "lower");
  back_up();
  fs::remove(system / "rock.temp");
  write_system("Rock.temp", "upper");
  ASSERT_TRUE(restore_backup(root, kBackup));
  EXPECT_THAT(sorted_entries(system), ElementsAre("allsong.lst", "rock.temp"));
  EXPECT_EQ(system_file("rock.temp"), "lower");
}

// Unlike a .temp file, a table missing from the backup is neither deleted nor replaced.
TEST_F(RestoreBackup, ABackupWithoutATableLeavesTheCurrentOne) {
  back_up();
  write_system("PL.TXT", "current table");
  ASSERT_TRUE(restore_backup(root, kBackup));
  EXPECT_EQ(system_file("PL.TXT"), "current table");
}

// Mode 0444 does not stop the deletion, since removing a name depends on the folder's permissions,
// not the file's.
TEST_F(RestoreBackup, DeletesAReadOnlyPlaylistFile) {
  back_up();
  write_system("Rock.temp", "made later");
  chmod((system / "Rock.temp").c_str(), 0444);
  ASSERT_TRUE(restore_backup(root, kBackup));
  EXPECT_FALSE(fs::exists(system / "Rock.temp"));
}

// The flag is true when one side has an index and the other has none, or when the bytes differ. It
// is false when both match or both are absent. SYSTEM's index is never written or created, even
// when the backup has one and SYSTEM has none.
TEST_F(RestoreBackup, NeverCopiesTheSongIndexAndTellsWhetherItChanged) {
  struct Case {
    const char* what;
    std::optional<std::string> saved;    // the backup's allsong.lst
    std::optional<std::string> current;  // SYSTEM/allsong.lst at the restore
    bool changed;
  };
  const std::vector<Case> cases = {
      {"same index", "index v1", "index v1", false},
      {"one byte differs", "index v1", "index v2", true},
      {"longer now", "index v1", "index v1 and more", true},
      {"backup has none", std::nullopt, "index v1", true},
      {"current one gone", "index v1", std::nullopt, true},
      {"neither readable", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Here the root passed is the TempDir itself, with no AQUA level, holding SYSTEM and
    // PLAYLIST_BACKUPS directly.
    TempDir other;
    const fs::path other_root = other.path();
    other.make_dir("SYSTEM");
    const fs::path saved = other.make_dir("PLAYLIST_BACKUPS/" + kBackup);
    if (c.saved) {
      other.write("PLAYLIST_BACKUPS/" + kBackup + "/allsong.lst", *c.saved);
    }
    if (c.current) {
      other.write("SYSTEM/allsong.lst", *c.current);
    }
    const Expected<bool> changed = restore_backup(other_root, kBackup);
    ASSERT_TRUE(changed) << c.what << ": " << changed.error().text;
    EXPECT_EQ(*changed, c.changed) << c.what;
    if (c.current) {
      EXPECT_EQ(read_whole_file(other_root / "SYSTEM" / "allsong.lst"), *c.current) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(other_root / "SYSTEM" / "allsong.lst")) << c.what;
    }
  }
}

// A backup deleted by hand yields NotFound naming the backup's path. No safety backup is left, and
// SYSTEM keeps both files.
TEST_F(RestoreBackup, ABackupRemovedByHandChangesNothing) {
  write_system("Rock.temp", "rock");
  back_up();
  fs::remove_all(backup);
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(changed.error().text, backup.string() + ": No such file or directory (os error 2)");
  EXPECT_THAT(list_backups(root), ::testing::IsEmpty());
  EXPECT_THAT(sorted_entries(system), ElementsAre("Rock.temp", "allsong.lst"));
}

// With both folders missing, the error names the backup, not SYSTEM, so the backup is looked up
// first. PLAYLIST_BACKUPS is not created.
TEST_F(RestoreBackup, WithSystemAndTheBackupBothMissingTheBackupIsNamed) {
  fs::remove_all(system);
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(changed.error().text, backup.string() + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(backups));
}

// The backup exists but SYSTEM does not: the error names SYSTEM, SYSTEM is not recreated, and no
// safety backup is written.
TEST_F(RestoreBackup, AMissingSystemFolderFailsInTheSafetyBackup) {
  back_up();
  fs::remove_all(system);
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text, system.string() + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(system));
  EXPECT_THAT(safety_backups(), ::testing::IsEmpty());  // SYSTEM is opened before anything
}

// A FAT device may list its index as ALLSONG.LST. On such a device that name and allsong.lst
// are one file, so the copy pass must skip the index whatever its case, and the comparison
// must find it whatever its case, in the backup and in SYSTEM.
TEST_F(RestoreBackup, NeverWritesTheIndexWhateverItsCase) {
  struct Case {
    const char* what;
    const char* saved_name;
    std::string saved;
    const char* current_name;
    std::string current;
    bool music_changed;
  };
  const std::vector<Case> cases = {
      {"upper case in both, unchanged", "ALLSONG.LST", "index v1", "ALLSONG.LST", "index v1",
       false},
      {"upper case in both, changed", "ALLSONG.LST", "index v1", "ALLSONG.LST", "index v2", true},
      {"upper case in the backup only, unchanged", "ALLSONG.LST", "index v1", "allsong.lst",
       "index v1", false},
      {"mixed case in SYSTEM only, changed", "allsong.lst", "index v1", "AllSong.Lst", "index v2",
       true},
  };
  // A year back, so that any rewrite of the index, even with equal bytes, would move its
  // modification time and fail the last check.
  const auto old_time = fs::file_time_type::clock::now() - hours(24 * 365);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir other;
    const fs::path other_root = other.path() / "AQUA";
    const fs::path backup_folder = other_root / "PLAYLIST_BACKUPS" / kBackup;
    other.write(fs::path("AQUA/PLAYLIST_BACKUPS") / kBackup / c.saved_name, c.saved);
    other.write(fs::path("AQUA/PLAYLIST_BACKUPS") / kBackup / "Rock.temp", "rock");
    // write returns the full path, kept to read and time the index under the case it was written
    // with.
    const fs::path index = other.write(fs::path("AQUA/SYSTEM") / c.current_name, c.current);
    fs::last_write_time(index, old_time);

    const Expected<bool> changed = restore_backup(other_root, kBackup);
    ASSERT_TRUE(changed) << changed.error().text;
    EXPECT_EQ(*changed, c.music_changed);
    // Only Rock.temp arrives from the backup; the backup's index never appears in SYSTEM under any
    // case.
    EXPECT_THAT(sorted_entries(other_root / "SYSTEM"),
                UnorderedElementsAre(c.current_name, "Rock.temp"));
    EXPECT_EQ(read_whole_file(index), c.current);
    EXPECT_EQ(fs::last_write_time(index), old_time);  // not even rewritten with equal bytes
  }
}

// A folder standing where Pop.temp's copy must go fails that copy with IsADirectory, naming the
// path. Jazz.temp is already gone, so the deletions are not undone, and the safety backup made
// first remains.
TEST_F(RestoreBackup, AFileThatCannotBeWrittenStopsTheCopies) {
  write_system("Pop.temp", "pop");
  back_up();
  fs::remove(system / "Pop.temp");
  dir.make_dir("AQUA/SYSTEM/Pop.temp");  // a folder in the copy's way
  write_system("Jazz.temp", "made later");
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::IsADirectory);
  EXPECT_EQ(changed.error().text,
            (system / "Pop.temp").string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(system / "Jazz.temp"));  // the deletion came first
  EXPECT_THAT(safety_backups(), SizeIs(1));
}

// PL.TXT is swapped for a symlink to a file outside AQUA. The restore fails with the ELOOP text
// naming PL.TXT, and the outside file keeps its bytes.
TEST_F(RestoreBackup, APlantedLinkInSystemIsNotFollowed) {
  write_system("PL.TXT", "table");
  back_up();
  const fs::path outside = dir.write("home/diary.txt", "private");
  fs::remove(system / "PL.TXT");
  fs::create_symlink(outside, system / "PL.TXT");
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().text,
            (system / "PL.TXT").string() + ": Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_whole_file(outside), "private");
}

// SYSTEM's files may share their bytes with a snapshot of the folder on the computer's disk
// (cp -al): the restore gives SYSTEM its own files and leaves the snapshot as it was.
TEST_F(RestoreBackup, AFileWithOtherNamesIsReplacedAndTheOtherNamesKeepTheirBytes) {
  // Both playlist files in SYSTEM become hard links to snapshot files. Afterwards SYSTEM shows the
  // backup's bytes. The snapshot files keep their bytes, inode and modification time, and a link
  // count of 1 means SYSTEM's names no longer share their inodes. The safety backup records the
  // snapshot bytes SYSTEM showed.
  write_system("PL.TXT", "old table");
  write_system("Rock.temp", "old rock");
  back_up();
  const fs::path snapshot_table = dir.write("snapshot/PL.TXT", "snapshot table");
  const fs::path snapshot_rock = dir.write("snapshot/Rock.temp", "snapshot rock");
  for (const fs::path& snapshot : {snapshot_table, snapshot_rock}) {
    fs::remove(system / snapshot.filename());
    fs::create_hard_link(snapshot, system / snapshot.filename());
  }
  struct stat rock_before;
  ASSERT_EQ(stat(snapshot_rock.c_str(), &rock_before), 0);

  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_TRUE(changed) << changed.error().text;
  EXPECT_EQ(system_file("PL.TXT"), "old table");
  EXPECT_EQ(system_file("Rock.temp"), "old rock");
  EXPECT_EQ(read_whole_file(snapshot_table), "snapshot table");
  EXPECT_EQ(read_whole_file(snapshot_rock), "snapshot rock");
  struct stat rock_after;
  ASSERT_EQ(stat(snapshot_rock.c_str(), &rock_after), 0);
  EXPECT_EQ(rock_after.st_ino, rock_before.st_ino);
  EXPECT_EQ(rock_after.st_mtim.tv_sec, rock_before.st_mtim.tv_sec);
  EXPECT_EQ(rock_after.st_mtim.tv_nsec, rock_before.st_mtim.tv_nsec);
  EXPECT_EQ(rock_after.st_nlink, 1u);
  const std::vector<std::string> safety = safety_backups();
  ASSERT_THAT(safety, SizeIs(1));
  EXPECT_EQ(read_whole_file(backups / safety[0] / "Rock.temp"), "snapshot rock");
}

TEST_F(RestoreBackup, ADeletionThatFailsIsReturnedWithoutPath) {
  // Lives to the end of the test body, so the restore and every check after it run with permission
  // bits obeyed.
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  write_system("PL.TXT", "old table");
  back_up();
  write_system("PL.TXT", "new table");
  write_system("Jazz.temp", "made later");
  // SYSTEM at 0555 refuses removing names. Deleting Jazz.temp fails with a bare errno text, and
  // PL.TXT's unchanged bytes show no copy ran after the failed deletion. The safety backup,
  // written under PLAYLIST_BACKUPS, still exists.
  chmod(system.c_str(), 0555);
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(changed.error().text, "Permission denied (os error 13)");
  EXPECT_EQ(system_file("Jazz.temp"), "made later");
  EXPECT_EQ(system_file("PL.TXT"), "new table");
  EXPECT_THAT(safety_backups(), SizeIs(1));
}

TEST_F(RestoreBackup, AnUnreadableBackupFileIsReturnedWithoutPath) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  write_system("Rock.temp", "rock");
  back_up();
  write_system("Jazz.temp", "made later");
  // Mode 0 makes the backup's Rock.temp unreadable. The error carries no path, and Jazz.temp is
  // already deleted, so deletions run before the backup's files are read.
  chmod((backup / "Rock.temp").c_str(), 0);
  const Expected<bool> changed = restore_backup(root, kBackup);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(changed.error().text, "Permission denied (os error 13)");
  EXPECT_FALSE(fs::exists(system / "Jazz.temp"));
}

// The second restore finds nothing to delete and copies the same bytes. Each restore still adds
// its own safety backup, giving two.
TEST_F(RestoreBackup, RestoringTwiceDeletesNothingTheSecondTime) {
  write_system("Rock.temp", "rock");
  write_system("PL.TXT", "table");
  back_up();
  write_system("Jazz.temp", "made later");
  ASSERT_TRUE(restore_backup(root, kBackup));
  const std::vector<std::string> after_first = sorted_entries(system);
  ASSERT_TRUE(restore_backup(root, kBackup));
  EXPECT_EQ(sorted_entries(system), after_first);
  EXPECT_EQ(system_file("Rock.temp"), "rock");
  EXPECT_THAT(safety_backups(), SizeIs(2));
}

TEST_F(RestoreBackup, RestoringTheSafetyBackupUndoesTheRestore) {
  write_system("Rock.temp", "old rock");
  write_system("PL.TXT", "old table");
  back_up();
  // Just before the restore SYSTEM holds only Pop.temp and allsong.lst, which is what its safety
  // backup records.
  fs::remove(system / "Rock.temp");
  fs::remove(system / "PL.TXT");
  write_system("Pop.temp", "pop");
  ASSERT_TRUE(restore_backup(root, kBackup));
  ASSERT_THAT(safety_backups(), SizeIs(1));

  ASSERT_TRUE(restore_backup(root, safety_backups()[0]));
  // The playlist file the restore brought in goes; its PL.TXT, where there was none, stays.
  EXPECT_THAT(sorted_entries(system), ElementsAre("PL.TXT", "Pop.temp", "allsong.lst"));
  // Pop.temp's bytes come from the safety backup, since the first restore had deleted it.
  EXPECT_EQ(system_file("Pop.temp"), "pop");
  EXPECT_EQ(system_file("PL.TXT"), "old table");
}

}  // namespace
}  // namespace velmora
