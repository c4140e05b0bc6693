/*
 * Tests the backup code: backup_stamp turns a moment into a UTC name, backup_by_path copies the
 * regular files of a headphones root's SYSTEM folder into a new PLAYLIST_BACKUPS folder named
 * after that stamp, and list_backups lists those folders newest first. backup_by_path stamps the
 * time first, so a bad clock fails before anything is made. It then opens SYSTEM, creates the
 * backups folder if it is missing, and picks the first free name by adding a counter. Most cases
 * build a real folder tree in a TempDir and check both the returned name or error and what is left
 * on disk.
 */
#include "playlists/backups.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "permission_bits.hpp"
#include "playlists/file_helpers.hpp"
#include "support/backup_by_path.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::backup_by_path;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::PermissionBitsApply;
using testing::read_whole_file;
using testing::TempDir;
using ::testing::UnorderedElementsAre;

// Builds a whole-second UTC moment from a calendar date and a time of day, so the cases below can
// name exact instants.
constexpr sys_seconds at(year_month_day date, hours h, minutes m, seconds s) {
  return sys_days{date} + h + m + s;
}

const system_clock::time_point kNoon = at(2025y / January / 31, 8h, 5min, 9s);
// The stamp kNoon must produce. Several tests compare against it or add the counter suffix to it.
const std::string kNoonName = "2025-01-31T08-05-09Z";
const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

// Lists the names directly inside folder, in the directory's own order. Callers compare it
// unordered or sort it first.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(BackupStamp, IsTheUtcTimeWithDashesForColons) {
  struct Case {
    sys_seconds time;
    const char* stamp;
  };
  // The cases cover the first second of 1970, an ordinary date, a leap day, and the last second of
  // 9999. Every field is zero-padded to a fixed width.
  const std::vector<Case> cases = {
      {at(1970y / January / 1, 0h, 0min, 0s), "1970-01-01T00-00-00Z"},
      {at(2025y / January / 31, 8h, 5min, 9s), "2025-01-31T08-05-09Z"},
      {at(2024y / February / 29, 23h, 59min, 59s), "2024-02-29T23-59-59Z"},
      {at(9999y / December / 31, 23h, 59min, 59s), "9999-12-31T23-59-59Z"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> stamp = backup_stamp(c.time);
    ASSERT_TRUE(stamp) << c.stamp;
    EXPECT_EQ(*stamp, c.stamp);
  }
}

TEST(BackupStamp, RefusesTimesOutsideTheYears1970To9999) {
  // These are the nearest moments on each side of the range: one second before 1970 and the first
  // second of 10000.
  for (const sys_seconds time :
       {at(1969y / December / 31, 23h, 59min, 59s), at(10000y / January / 1, 0h, 0min, 0s)}) {
    const Expected<std::string> stamp = backup_stamp(time);
    ASSERT_FALSE(stamp);
    EXPECT_EQ(stamp.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(stamp.error().text, "the system clock is outside the years 1970 to 9999");
  }
}

// The backups list shows the newest first by sorting the names as text, which holds only as
// long as the stamp of a later moment sorts later.
TEST(BackupStamp, LaterMomentsSortLaterAsText) {
  const std::vector<sys_seconds> moments = {
      at(1970y / January / 1, 0h, 0min, 0s),    at(1970y / January / 1, 0h, 0min, 9s),
      at(1970y / January / 1, 0h, 0min, 10s),   at(1970y / January / 1, 0h, 0min, 59s),
      at(1970y / January / 1, 0h, 1min, 0s),    at(1970y / January / 1, 0h, 9min, 59s),
      at(1970y / January / 1, 0h, 10min, 0s),   at(1970y / January / 1, 9h, 59min, 59s),
      at(1970y / January / 1, 10h, 0min, 0s),   at(1970y / January / 1, 23h, 59min, 59s),
      at(1970y / January / 2, 0h, 0min, 0s),    at(1970y / January / 9, 23h, 0min, 0s),
      at(1970y / January / 10, 0h, 0min, 0s),   at(1970y / February / 1, 0h, 0min, 0s),
      at(1970y / September / 30, 0h, 0min, 0s), at(1970y / October / 1, 0h, 0min, 0s),
      at(1971y / January / 1, 0h, 0min, 0s),    at(1999y / December / 31, 23h, 59min, 59s),
      at(2000y / January / 1, 0h, 0min, 0s),    at(9999y / December / 31, 23h, 59min, 59s),
  };
  // Each moment is compared with the next. Zero padding is what keeps text order equal to time
  // order: for example, 0:00:09 gives "…00-09Z" and 0:00:10 gives "…00-10Z", and '0' < '1'.
  for (std::size_t i = 1; i < moments.size(); ++i) {
    const Expected<std::string> earlier = backup_stamp(moments[i - 1]);
    const Expected<std::string> later = backup_stamp(moments[i]);
    ASSERT_TRUE(earlier && later);
    EXPECT_LT(*earlier, *later);
  }
}

// Each test gets a SYSTEM folder holding three files. PLAYLIST_BACKUPS is not created, so tests
// start without it.
class MakeBackup : public ::testing::Test {
 protected:
  MakeBackup() {
    dir.write("AQUA/SYSTEM/allsong.lst", R"({"musicNum":"2","musicList":[]})");
    dir.write("AQUA/SYSTEM/PL.TXT", "[]");
    dir.write("AQUA/SYSTEM/Rock.temp", "rock");
    root = dir.path() / "AQUA";
    system = root / "SYSTEM";
    backups = root / "PLAYLIST_BACKUPS";
  }

  TempDir dir;
  fs::path root;
  fs::path system;
  fs::path backups;
};

// A subfolder and a link to a regular file are added to SYSTEM. Neither may show up in the backup:
// only the three plain files are copied, with their bytes unchanged.
TEST_F(MakeBackup, CopiesTheRegularFilesOfSystemOnly) {
  dir.make_dir("AQUA/SYSTEM/sub");
  dir.write("AQUA/SYSTEM/sub/inner.temp", "inner");
  fs::create_symlink(system / "PL.TXT", system / "link.temp");

  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_TRUE(name) << name.error().text;
  EXPECT_EQ(*name, kNoonName);
  const fs::path backup = backups / kNoonName;
  EXPECT_THAT(entries(backup), UnorderedElementsAre("allsong.lst", "PL.TXT", "Rock.temp"));
  for (const char* file : {"allsong.lst", "PL.TXT", "Rock.temp"}) {
    EXPECT_EQ(read_whole_file(backup / file), read_whole_file(system / file)) << file;
  }
}

TEST_F(MakeBackup, StampDropsTheFractionAndIgnoresTheLocalZone) {
  // This is 23:59:59.700 UTC. The stamp must drop the 700 ms instead of rounding up into the next
  // year.
  const system_clock::time_point late =
      at(2024y / December / 31, 23h, 59min, 59s) + milliseconds(700);
  // TZ is process-wide, so its old value is saved here and put back after the loop, unsetting it
  // if it had none.
  const char* saved = getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  for (const char* zone : {"UTC0", "PST8PDT", "IST-5:30", "NZST-12NZDT"}) {
    setenv("TZ", zone, 1);
    tzset();
    // A fresh TempDir for each zone keeps the earlier zones' backups from adding a counter to the
    // name.
    TempDir other;
    other.make_dir("SYSTEM");
    const Expected<std::string> name = backup_by_path(other.path(), late);
    ASSERT_TRUE(name) << zone;
    EXPECT_EQ(*name, "2024-12-31T23-59-59Z") << zone;
  }
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The clock is read in whole seconds: nanoseconds since 1970 end in 2262, and a later clock
// must neither wrap to another date nor count as outside the years 1970 to 9999.
TEST_F(MakeBackup, ClocksPast2262GetTheirOwnNames) {
  struct Case {
    sys_seconds time;
    const char* name;
  };
  // 2262-04-12 already lies past the last date that nanoseconds since 1970 can reach. Each case
  // must also create its own folder.
  const std::vector<Case> cases = {
      {at(2262y / April / 12, 0h, 0min, 0s), "2262-04-12T00-00-00Z"},
      {at(2600y / March / 1, 12h, 25min, 26s), "2600-03-01T12-25-26Z"},
      {at(9999y / December / 31, 23h, 59min, 59s), "9999-12-31T23-59-59Z"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> name = backup_by_path(root, c.time);
    ASSERT_TRUE(name) << c.name << ": " << name.error().text;
    EXPECT_EQ(*name, c.name);
    EXPECT_TRUE(fs::is_directory(backups / c.name));
  }
  const Expected<std::string> beyond = backup_by_path(root, at(10000y / January / 1, 0h, 0min, 0s));
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().text, "the system clock is outside the years 1970 to 9999");
}

TEST(ClockNow, ReadsTheSameSecondsAsTheSystemClock) {
  // clock_now is read between two time() calls, so its seconds must fall inside that window.
  const time_t before = time(nullptr);
  const sys_seconds now = clock_now();
  const time_t after = time(nullptr);
  EXPECT_GE(now.time_since_epoch().count(), before);
  EXPECT_LE(now.time_since_epoch().count(), after);
}

TEST_F(MakeBackup, AClockBefore1970MakesNothing) {
  // This is 0.5 s before 1970. Whole seconds must be counted by flooring to -1
  // (1969-12-31T23:59:59), not by truncating to 0 (1970). The range check also has to run before
  // the backups folder is created.
  const Expected<std::string> name =
      backup_by_path(root, system_clock::time_point{} - milliseconds(500));
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().text, "the system clock is outside the years 1970 to 9999");
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(MakeBackup, TakenNamesMakeTheCounterStepOn) {
  // The three calls use the same moment. The second gets "-1" and the third "-2", and list_backups
  // puts "-2" first because it sorts highest as text.
  const Expected<std::string> first = backup_by_path(root, kNoon);
  const Expected<std::string> second = backup_by_path(root, kNoon);
  const Expected<std::string> third = backup_by_path(root, kNoon);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, kNoonName);
  EXPECT_EQ(*second, kNoonName + "-1");
  EXPECT_EQ(*third, kNoonName + "-2");
  EXPECT_THAT(list_backups(root), ElementsAre(kNoonName + "-2", kNoonName + "-1", kNoonName));
  EXPECT_EQ(read_whole_file(backups / (kNoonName + "-2") / "Rock.temp"), "rock");
}

TEST_F(MakeBackup, FilesHoldingTheNameAlsoMakeTheCounterStepOn) {
  // Each name is built from the stamp, never from the name tried before.
  dir.write("AQUA/PLAYLIST_BACKUPS/" + kNoonName, "");
  dir.write("AQUA/PLAYLIST_BACKUPS/" + kNoonName + "-1", "");
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, kNoonName + "-2");
  EXPECT_TRUE(fs::is_directory(backups / (kNoonName + "-2")));
}

TEST_F(MakeBackup, CreatesMissingBackupsFolderAndKeepsAnExistingOne) {
  ASSERT_FALSE(fs::exists(backups));
  ASSERT_TRUE(backup_by_path(root, kNoon));
  EXPECT_TRUE(fs::is_directory(backups / kNoonName));
  // The second backup, one hour later, reuses the backups folder the first one created.
  ASSERT_TRUE(backup_by_path(root, kNoon + hours(1)));
  EXPECT_TRUE(fs::is_directory(backups / "2025-01-31T09-05-09Z"));
}

TEST_F(MakeBackup, BackupsFolderThatIsAFileFailsWithoutPathAndMakesNothing) {
  // PLAYLIST_BACKUPS is a regular file here. Creating it as a folder fails with EEXIST, the error
  // text carries no path, and the file keeps its bytes.
  dir.write("AQUA/PLAYLIST_BACKUPS", "not a folder");
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(name.error().text, "File exists (os error 17)");
  EXPECT_EQ(read_whole_file(backups), "not a folder");
}

TEST_F(MakeBackup, EmptySystemFolderGivesAnEmptyBackup) {
  TempDir empty;
  // SYSTEM holds only a subfolder, so no regular files are copied and the backup folder is made
  // but left empty.
  empty.make_dir("SYSTEM/only-a-folder");
  const Expected<std::string> name = backup_by_path(empty.path(), kNoon);
  ASSERT_TRUE(name);
  EXPECT_THAT(entries(empty.path() / "PLAYLIST_BACKUPS" / *name), IsEmpty());
}

// A fixed mount point left behind by unplugged headphones is an empty folder of the computer's
// own disk: SYSTEM is opened first, and without it nothing is made there.
TEST_F(MakeBackup, MissingSystemFolderFailsWithItsPathAndMakesNothing) {
  // The error names the SYSTEM path, and root stays empty: no PLAYLIST_BACKUPS is created beside
  // the missing SYSTEM.
  fs::remove_all(system);
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(name.error().text, system.string() + ": No such file or directory (os error 2)");
  EXPECT_THAT(entries(root), IsEmpty());
}

// Unplugged headphones leave their mount point behind, perhaps as a folder of the computer's
// own disk: nothing is made there.
TEST_F(MakeBackup, UnpluggedHeadphonesFolderIsNotMadeAgain) {
  // With the whole root gone, the error has no path and root is not created again.
  fs::remove_all(root);
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(name.error().text, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(MakeBackup, HeadphonesPathThatIsAFileFailsWithoutPath) {
  fs::remove_all(root);
  // The root path is a regular file, so opening it as a folder gives ENOTDIR.
  dir.write("AQUA", "");
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::NotADirectory);
  EXPECT_EQ(name.error().text, "Not a directory (os error 20)");
}

TEST_F(MakeBackup, ReadOnlyBackupsFolderFailsWithTheBackupPath) {
  // Permission tests are skipped where PermissionBitsApply cannot make mode bits take effect.
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  dir.make_dir("AQUA/PLAYLIST_BACKUPS");
  // With mode 0555 the backups folder can be read but not written, so creating the stamped
  // subfolder fails with that subfolder's path.
  chmod(backups.c_str(), 0555);
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(name.error().text,
            (backups / kNoonName).string() + ": Permission denied (os error 13)");
}

TEST_F(MakeBackup, UnreadableSystemFileFailsWithoutPathAndKeepsEarlierCopies) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  // Mode 0 makes PL.TXT unreadable, so copying it fails with an error that carries no path.
  chmod((system / "PL.TXT").c_str(), 0);
  const Expected<std::string> name = backup_by_path(root, kNoon);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(name.error().text, "Permission denied (os error 13)");

  // The files copied before the failure are those list_files gives ahead of PL.TXT. They stay in
  // the backup, so the copy follows list_files order and does not roll back.
  const Expected<std::vector<std::string>> listed = list_files(system);
  ASSERT_TRUE(listed);
  std::vector<std::string> copied_before;
  for (const std::string& file : *listed) {
    if (file == "PL.TXT") {
      break;
    }
    copied_before.push_back(file);
  }
  std::vector<std::string> in_backup = entries(backups / kNoonName);
  // Both lists are sorted because directory_iterator order is unspecified.
  std::sort(in_backup.begin(), in_backup.end());
  std::sort(copied_before.begin(), copied_before.end());
  EXPECT_EQ(in_backup, copied_before);
}

TEST(ListBackups, GivesNothingWithoutAListableBackupsFolder) {
  TempDir missing;
  // A missing backups folder and one that is a regular file both give an empty list, not an error.
  EXPECT_THAT(list_backups(missing.path()), IsEmpty());

  TempDir file;
  file.write("PLAYLIST_BACKUPS", "");
  EXPECT_THAT(list_backups(file.path()), IsEmpty());
}

TEST(ListBackups, UnreadableBackupsFolderGivesNothing) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  TempDir dir;
  const fs::path backups = dir.make_dir("PLAYLIST_BACKUPS/2024-05-01T10-00-00Z").parent_path();
  // Mode 0 on the backups folder stops it from being read, and that also gives an empty list.
  chmod(backups.c_str(), 0);
  EXPECT_THAT(list_backups(dir.path()), IsEmpty());
}

TEST(ListBackups, KeepsFoldersAndLinksToFoldersOnly) {
  TempDir dir;
  const fs::path backups = dir.make_dir("PLAYLIST_BACKUPS");
  dir.make_dir("PLAYLIST_BACKUPS/2024-05-01T10-00-00Z");
  // A regular file and a link to a missing target are left out. A real folder and a link to a
  // folder are kept.
  dir.write("PLAYLIST_BACKUPS/2024-07-01T10-00-00Z", "a file");
  dir.make_dir("elsewhere");
  fs::create_symlink(dir.path() / "elsewhere", backups / "2024-06-01T10-00-00Z");
  fs::create_symlink(dir.path() / "gone", backups / "2024-08-01T10-00-00Z");
  // The byte 0xFF is not valid UTF-8, so the name is listed as "old" followed by kR. It sorts
  // first because 'o' is above '2'.
  dir.make_dir("PLAYLIST_BACKUPS/old\xFF");

  EXPECT_THAT(list_backups(dir.path()),
              ElementsAre("old" + kR, "2024-06-01T10-00-00Z", "2024-05-01T10-00-00Z"));
}

// A folder of backups that is a link would show folders of the computer's as backups to
// restore; it lists nothing, as a missing one.
TEST(ListBackups, AFolderOfBackupsThatIsALinkListsNothing) {
  TempDir dir;
  dir.make_dir("elsewhere/2024-05-01T10-00-00Z");
  // The folder of backups is itself a directory symlink to a folder holding one stamp-named
  // subfolder.
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "PLAYLIST_BACKUPS");
  EXPECT_THAT(list_backups(dir.path()), IsEmpty());
}

TEST(ListBackups, NewestFirstInDescendingByteOrder) {
  TempDir dir;
  // In descending byte order the later date comes first. Among the counters, "-9" > "-2" > "-10" >
  // "-1", because '9' > '2' > '1' and "-10" extends "-1". The bare stamp is a prefix of all of
  // them, so it comes last.
  for (const char* name :
       {"2024-05-01T10-00-00Z", "2024-05-01T10-00-00Z-10", "2024-06-01T09-00-00Z",
        "2024-05-01T10-00-00Z-1", "2024-05-01T10-00-00Z-9", "2024-05-01T10-00-00Z-2"}) {
    dir.make_dir(fs::path("PLAYLIST_BACKUPS") / name);
  }
  EXPECT_THAT(
      list_backups(dir.path()),
      ElementsAre("2024-06-01T09-00-00Z", "2024-05-01T10-00-00Z-9", "2024-05-01T10-00-00Z-2",
                  "2024-05-01T10-00-00Z-10", "2024-05-01T10-00-00Z-1", "2024-05-01T10-00-00Z"));
}

TEST(ListBackups, ComparesBytesAsUnsigned) {
  TempDir dir;
  // The first byte, 0xC3, is above 'z' (0x7A) when compared unsigned, so this name sorts before
  // "zz" in descending order. A signed char would have made it negative and put it last.
  dir.make_dir("PLAYLIST_BACKUPS/\xC3\xA9t\xC3\xA9");
  dir.make_dir("PLAYLIST_BACKUPS/zz");
  EXPECT_THAT(list_backups(dir.path()), ElementsAre("\xC3\xA9t\xC3\xA9", "zz"));
}

}  // namespace
}  // namespace velmora
