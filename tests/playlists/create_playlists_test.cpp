/*
 * Tests create_playlists, which takes a headphones root and a Plan and returns the name of the
 * backup it made. The call order the tests check is fixed: the backup of SYSTEM comes first, then
 * one .temp file per playlist in plan order, and PL.TXT is written last from the plan's entries.
 * If any step fails, the later steps do not run, and files already written stay as they are. The
 * tests build plans with playlist and plan_of, then read the written bytes back from disk.
 */
#include "playlists/create_playlists.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "permission_bits.hpp"
#include "playlists/backups.hpp"
#include "playlists/file_helpers.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::PermissionBitsApply;
using testing::read_whole_file;
using ::testing::SizeIs;
using testing::TempDir;
using ::testing::UnorderedElementsAre;

// Builds one playlist. sort_id is position as eight lowercase hex digits (1 gives "00000001"). The
// song at i gets index "I<i+1>", key "K<i+1>" and file time i, so song 0 gets I1 and K1.
PlaylistPlan playlist(std::size_t position, std::string id, std::string folder,
                      std::vector<std::string> song_names) {
  PlaylistPlan plan;
  plan.sort_id = fmt::format("{:08x}", position);
  plan.playlist_id = std::move(id);
  plan.folder = std::move(folder);
  for (std::size_t i = 0; i < song_names.size(); ++i) {
    plan.songs.push_back(Song{song_names[i], fmt::format("I{}", i + 1), fmt::format("K{}", i + 1),
                              static_cast<FileTime>(i)});
  }
  return plan;
}

// The first entry is always the all-songs row, with the given music_num kept as raw text. Each
// playlist then adds a row with its song count as eight hex digits and its folder plus ".lst",
// while its file in SYSTEM is written as folder plus ".temp".
Plan plan_of(std::string music_num, std::vector<PlaylistPlan> playlists) {
  Plan plan;
  plan.entries.push_back(PlTxtEntry{"00000000", "ffffffff", std::move(music_num), "allsong.lst"});
  for (const PlaylistPlan& p : playlists) {
    plan.entries.push_back(PlTxtEntry{p.sort_id, p.playlist_id,
                                      fmt::format("{:08x}", p.songs.size()), p.folder + ".lst"});
  }
  plan.playlists = std::move(playlists);
  return plan;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class CreatePlaylists : public ::testing::Test {
 protected:
  // SYSTEM starts with an index and an old PL.TXT. The MUSIC folder lets a test use "MUSIC" as a
  // playlist folder.
  CreatePlaylists() {
    dir.write("AQUA/SYSTEM/allsong.lst", "index");
    dir.write("AQUA/SYSTEM/PL.TXT", "old table");
    dir.make_dir("AQUA/MUSIC");
    root = dir.path() / "AQUA";
    system = root / "SYSTEM";
  }

  std::string system_file(const std::string& name) const { return read_whole_file(system / name); }

  TempDir dir;
  fs::path root;
  fs::path system;
};

TEST_F(CreatePlaylists, WritesTheCafeExampleByteForByte) {
  PlaylistPlan cafe = playlist(1, "3fa85c21", "Caf\xC3\xA9", {"one.mp3", "two.mp3"});
  cafe.order = SortOrder::Custom;
  // The custom order {1, 0} puts the second song first, so musicList lists I2 before I1.
  cafe.custom_order = std::vector<std::size_t>{1, 0};
  const Plan plan = plan_of("2", {cafe});

  const Expected<std::string> backup = create_playlists(root, plan);
  ASSERT_TRUE(backup) << backup.error().text;
  // The playlist file's name field is the folder with no suffix. PL.TXT, checked next, gives the
  // same folder with ".lst". allsong.lst must not change.
  EXPECT_EQ(system_file("Caf\xC3\xA9.temp"),
            R"({"sortId":"00000001","playListId":"3fa85c21","musicNum":"00000002",)"
            "\"playListName\":\"Caf\xC3\xA9\","
            R"("musicList":[{"index":"I2","key":"K2"},{"index":"I1","key":"K1"}]})");
  EXPECT_EQ(system_file("PL.TXT"),
            R"([{"sortId":"00000000","playListId":"ffffffff","musicNum":"2",)"
            R"("playListName":"allsong.lst"},)"
            R"({"sortId":"00000001","playListId":"3fa85c21","musicNum":"00000002",)"
            "\"playListName\":\"Caf\xC3\xA9.lst\"}]");
  EXPECT_EQ(system_file("allsong.lst"), "index");
}

TEST_F(CreatePlaylists, BacksUpTheStateBeforeWriting) {
  dir.write("AQUA/SYSTEM/Rock.temp", "old rock");
  const Plan plan = plan_of("1", {playlist(1, "00000abc", "Rock", {"a.mp3"})});
  const Expected<std::string> backup = create_playlists(root, plan);
  ASSERT_TRUE(backup);
  // Exactly one backup exists, and it holds the old PL.TXT, old Rock.temp and index, which shows
  // the copy was taken before the new Rock.temp replaced it.
  EXPECT_THAT(list_backups(root), ElementsAre(*backup));
  const fs::path saved = root / "PLAYLIST_BACKUPS" / *backup;
  EXPECT_EQ(read_whole_file(saved / "PL.TXT"), "old table");
  EXPECT_EQ(read_whole_file(saved / "Rock.temp"), "old rock");
  EXPECT_EQ(read_whole_file(saved / "allsong.lst"), "index");
  EXPECT_NE(system_file("Rock.temp"), "old rock");
}

TEST_F(CreatePlaylists, EmptyPlanWritesTheAllSongsEntryAlone) {
  // An empty plan rewrites PL.TXT with only the all-songs row and creates no playlist files.
  const Expected<std::string> backup = create_playlists(root, plan_of("0", {}));
  ASSERT_TRUE(backup);
  EXPECT_EQ(system_file("PL.TXT"),
            R"([{"sortId":"00000000","playListId":"ffffffff","musicNum":"0",)"
            R"("playListName":"allsong.lst"}])");
  EXPECT_THAT(entries(system), UnorderedElementsAre("allsong.lst", "PL.TXT"));
}

TEST_F(CreatePlaylists, WritesEachPlaylistInItsChosenOrder) {
  PlaylistPlan by_name = playlist(1, "00000001", "MUSIC", {"b.mp3", "a.mp3", "c.mp3"});
  PlaylistPlan reversed = playlist(2, "00000002", "Rock", {"b.mp3", "a.mp3", "c.mp3"});
  reversed.order = SortOrder::NameZToA;
  PlaylistPlan custom = playlist(3, "00000003", "Pop", {"b.mp3", "a.mp3", "c.mp3"});
  custom.order = SortOrder::Custom;
  custom.custom_order = std::vector<std::size_t>{2, 0, 1};
  PlaylistPlan custom_unset = playlist(4, "00000004", "Jazz", {"b.mp3", "a.mp3", "c.mp3"});
  custom_unset.order = SortOrder::Custom;
  // All four playlists start from b, a, c, which are I1, I2 and I3. The default order gives a, b,
  // c, which is I2 I1 I3. NameZToA gives c, b, a, which is I3 I1 I2. Custom {2, 0, 1} gives I3 I1
  // I2. Custom with no custom_order keeps plan order, I1 I2 I3.
  const Plan plan = plan_of("c", {by_name, reversed, custom, custom_unset});
  ASSERT_TRUE(create_playlists(root, plan));

  struct Case {
    const char* file;
    const char* indices;  // the order of the songs' index texts
  };
  for (const Case& c : {Case{"MUSIC.temp", "I2 I1 I3"}, Case{"Rock.temp", "I3 I1 I2"},
                        Case{"Pop.temp", "I3 I1 I2"}, Case{"Jazz.temp", "I1 I2 I3"}}) {
    const std::string bytes = system_file(c.file);
    std::string order;
    // The loop finds each "index":" in turn. The 9 skips that nine-byte marker to the start of the
    // value, which is read up to the next quote.
    for (std::size_t at = bytes.find("\"index\":\""); at != std::string::npos;
         at = bytes.find("\"index\":\"", at + 1)) {
      const std::size_t start = at + 9;
      order += (order.empty() ? "" : " ") + bytes.substr(start, bytes.find('"', start) - start);
    }
    EXPECT_EQ(order, c.indices) << c.file;
  }
  EXPECT_THAT(system_file("MUSIC.temp"), ::testing::HasSubstr(R"("playListName":"MUSIC",)"));
  EXPECT_THAT(system_file("Rock.temp"), ::testing::HasSubstr(R"("musicNum":"00000003")"));
}

TEST_F(CreatePlaylists, SongCountIsEightLowercaseHexDigits) {
  // 300 songs is 0x12c, so the playlist file's musicNum must be "0000012c".
  std::vector<std::string> names(300, "song.mp3");
  ASSERT_TRUE(create_playlists(root, plan_of("12c", {playlist(1, "deadbeef", "Big", names)})));
  EXPECT_THAT(system_file("Big.temp"), ::testing::StartsWith(R"({"sortId":"00000001",)"
                                                             R"("playListId":"deadbeef",)"
                                                             R"("musicNum":"0000012c",)"));
}

TEST_F(CreatePlaylists, EscapesTextsAndNamesTheFileAfterTheRawFolder) {
  PlaylistPlan odd = playlist(1, "00000001", "a\"b\\c", {"x.mp3"});
  odd.songs[0].index = "tab\there";
  odd.songs[0].key = std::string("esc\x1b");
  ASSERT_TRUE(create_playlists(root, plan_of("1", {odd})));
  EXPECT_EQ(system_file("a\"b\\c.temp"),
            R"({"sortId":"00000001","playListId":"00000001","musicNum":"00000001",)"
            R"("playListName":"a\"b\\c","musicList":[{"index":"tab\there","key":"esc\u001b"}]})");
}

TEST_F(CreatePlaylists, RunningTwiceMakesTwoBackupsAndTheSameFiles) {
  const Plan plan = plan_of("2", {playlist(1, "0badf00d", "Rock", {"a.mp3", "b.mp3"})});
  // The second run makes a second backup under a different name, and writes the same playlist file
  // and table bytes.
  const Expected<std::string> first = create_playlists(root, plan);
  ASSERT_TRUE(first);
  const std::string rock = system_file("Rock.temp");
  const std::string table = system_file("PL.TXT");
  const Expected<std::string> second = create_playlists(root, plan);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_THAT(list_backups(root), SizeIs(2));
  EXPECT_EQ(system_file("Rock.temp"), rock);
  EXPECT_EQ(system_file("PL.TXT"), table);
}

TEST_F(CreatePlaylists, LeavesPlaylistFilesOfEarlierRunsAlone) {
  // A .temp file that is not in the plan is neither deleted nor listed in the new PL.TXT.
  dir.write("AQUA/SYSTEM/Gone.temp", "from an earlier run");
  ASSERT_TRUE(create_playlists(root, plan_of("1", {playlist(1, "00000001", "Rock", {"a"})})));
  EXPECT_EQ(system_file("Gone.temp"), "from an earlier run");
  EXPECT_THAT(system_file("PL.TXT"), ::testing::Not(::testing::HasSubstr("Gone")));
}

TEST_F(CreatePlaylists, AFailedBackupWritesNothing) {
  // The backups path is a file, so the backup fails with EEXIST. SYSTEM keeps only its two
  // original files, and the table stays unchanged.
  dir.write("AQUA/PLAYLIST_BACKUPS", "a file");
  const Expected<std::string> result =
      create_playlists(root, plan_of("1", {playlist(1, "00000001", "Rock", {"a"})}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "File exists (os error 17)");
  EXPECT_THAT(entries(system), UnorderedElementsAre("allsong.lst", "PL.TXT"));
  EXPECT_EQ(system_file("PL.TXT"), "old table");
}

TEST_F(CreatePlaylists, APlaylistFileThatCannotBeCreatedStopsTheRest) {
  dir.write("AQUA/SYSTEM/Rock.temp", "old rock");
  // Pop.temp is a folder here. Jazz is written first, Pop then fails with EISDIR, and Rock and
  // PL.TXT are never reached, while the backup made earlier stays.
  dir.make_dir("AQUA/SYSTEM/Pop.temp");  // a folder where the file should go
  const Plan plan =
      plan_of("3", {playlist(1, "00000001", "Jazz", {"a"}), playlist(2, "00000002", "Pop", {"b"}),
                    playlist(3, "00000003", "Rock", {"c"})});
  const Expected<std::string> result = create_playlists(root, plan);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::IsADirectory);
  EXPECT_EQ(result.error().text, (system / "Pop.temp").string() + ": Is a directory (os error 21)");
  EXPECT_THAT(system_file("Jazz.temp"), ::testing::HasSubstr(R"("playListName":"Jazz")"));
  EXPECT_EQ(system_file("Rock.temp"), "old rock");
  EXPECT_EQ(system_file("PL.TXT"), "old table");
  EXPECT_THAT(list_backups(root), SizeIs(1));
}

// A folder whose playlist file name the file system cannot hold is found before the backup
// and before any playlist file is written. The name is measured in the bytes written: a
// folder name with invalid bytes shows each of them as U+FFFD, three bytes long.
TEST_F(CreatePlaylists, ANameTooLongForTheFileSystemStopsBeforeAnythingIsWritten) {
  const std::string replacement = "\xEF\xBF\xBD";
  std::string shown;
  for (int i = 0; i < 84; ++i) {
    shown += replacement;  // 252 bytes, 84 characters
  }
  struct Case {
    std::string folder;
    std::size_t length;
  };
  // 251 bytes plus ".temp" makes 256. The 84 three-byte characters, 252 bytes, plus ".temp" make
  // 257. Both are over 255, and the error quotes that length.
  const std::vector<Case> cases = {{std::string(251, 'n'), 256}, {shown, 257}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    dir.write("AQUA/SYSTEM/Jazz.temp", "old jazz");
    const Plan plan = plan_of(
        "2", {playlist(1, "00000001", "Jazz", {"a"}), playlist(2, "00000002", c.folder, {"b"})});
    const Expected<std::string> result = create_playlists(root, plan);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(result.error().text,
              "the folder name " + c.folder +
                  " is too long for the headphones: its playlist file name would be " +
                  std::to_string(c.length) + " bytes, and their file system takes at most 255");
    // No backup folder exists afterwards, and Jazz.temp, which comes earlier in the plan, is not
    // overwritten.
    EXPECT_FALSE(fs::exists(root / "PLAYLIST_BACKUPS"));
    EXPECT_EQ(system_file("Jazz.temp"), "old jazz");
    EXPECT_EQ(system_file("PL.TXT"), "old table");
  }
  // The longest name that fits is written.
  const std::string longest(250, 'n');
  ASSERT_TRUE(create_playlists(root, plan_of("1", {playlist(1, "00000001", longest, {"a"})})));
  EXPECT_TRUE(fs::exists(system / (longest + ".temp")));
}

TEST_F(CreatePlaylists, APlantedLinkIsNotFollowed) {
  const fs::path outside = dir.write("home/diary.txt", "private");
  // Rock.temp is a link to a file outside the headphones. Writing there must fail with ELOOP
  // instead of following the link, leaving the outside file and PL.TXT unchanged.
  fs::create_symlink(outside, system / "Rock.temp");
  const Expected<std::string> result =
      create_playlists(root, plan_of("1", {playlist(1, "00000001", "Rock", {"a"})}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            (system / "Rock.temp").string() + ": Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_whole_file(outside), "private");
  EXPECT_EQ(system_file("PL.TXT"), "old table");
}

// A headphones folder kept on the computer's disk beside a snapshot made with cp -al shares its
// files with the snapshot: writing through the shared file would change the snapshot too.
TEST_F(CreatePlaylists, AFileWithOtherNamesIsReplacedAndTheOtherNamesKeepTheirBytes) {
  const fs::path snapshot_table = dir.write("snapshot/PL.TXT", "snapshot table");
  const fs::path snapshot_rock = dir.write("snapshot/Rock.temp", "snapshot rock");
  fs::remove(system / "PL.TXT");
  // Hard links make PL.TXT and Rock.temp share their data with the snapshot's files.
  fs::create_hard_link(snapshot_table, system / "PL.TXT");
  fs::create_hard_link(snapshot_rock, system / "Rock.temp");
  struct stat table_before;
  ASSERT_EQ(stat(snapshot_table.c_str(), &table_before), 0);

  const Plan plan = plan_of("1", {playlist(1, "00000abc", "Rock", {"a.mp3"})});
  const Expected<std::string> backup = create_playlists(root, plan);
  ASSERT_TRUE(backup) << backup.error().text;
  EXPECT_EQ(read_whole_file(snapshot_table), "snapshot table");
  EXPECT_EQ(read_whole_file(snapshot_rock), "snapshot rock");
  EXPECT_EQ(system_file("PL.TXT"), pl_txt_bytes(plan.entries));
  EXPECT_THAT(system_file("Rock.temp"), ::testing::HasSubstr(R"("playListName":"Rock")"));
  struct stat table_after;
  struct stat system_table;
  ASSERT_EQ(stat(snapshot_table.c_str(), &table_after), 0);
  ASSERT_EQ(stat((system / "PL.TXT").c_str(), &system_table), 0);
  // The snapshot keeps its inode, its modification time to the nanosecond, and its bytes, and its
  // link count drops to 1. SYSTEM's PL.TXT is a new inode with one link, so the file was replaced
  // with a new one, not rewritten in place.
  EXPECT_EQ(table_after.st_ino, table_before.st_ino);
  EXPECT_EQ(table_after.st_mtim.tv_sec, table_before.st_mtim.tv_sec);
  EXPECT_EQ(table_after.st_mtim.tv_nsec, table_before.st_mtim.tv_nsec);
  EXPECT_EQ(table_after.st_nlink, 1u);
  EXPECT_NE(system_table.st_ino, table_before.st_ino);
  EXPECT_EQ(system_table.st_nlink, 1u);
  // The backup made first holds the bytes the shared names had.
  const fs::path saved = root / "PLAYLIST_BACKUPS" / *backup;
  EXPECT_EQ(read_whole_file(saved / "PL.TXT"), "snapshot table");
  EXPECT_EQ(read_whole_file(saved / "Rock.temp"), "snapshot rock");
}

TEST_F(CreatePlaylists, ATableThatCannotBeWrittenComesLast) {
  // PL.TXT is a folder here, so writing the table fails with EISDIR. By then Rock.temp has already
  // been written, which shows the table comes after the playlist files.
  fs::remove(system / "PL.TXT");
  dir.make_dir("AQUA/SYSTEM/PL.TXT");
  const Expected<std::string> result =
      create_playlists(root, plan_of("1", {playlist(1, "00000001", "Rock", {"a"})}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, (system / "PL.TXT").string() + ": Is a directory (os error 21)");
  EXPECT_THAT(system_file("Rock.temp"), ::testing::HasSubstr(R"("playListName":"Rock")"));
}

TEST_F(CreatePlaylists, ReadOnlySystemFolderFailsAtTheFirstPlaylistFile) {
  PermissionBitsApply permissions;
  if (!permissions.active()) {
    GTEST_SKIP() << "cannot make permission bits apply here";
  }
  // With SYSTEM read-only the backup still succeeds, because it is made outside SYSTEM. The first
  // playlist file then fails with its own path, and the table stays as it was.
  chmod(system.c_str(), 0555);
  const Expected<std::string> result =
      create_playlists(root, plan_of("1", {playlist(1, "00000001", "Rock", {"a"})}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(result.error().text,
            (system / "Rock.temp").string() + ": Permission denied (os error 13)");
  EXPECT_THAT(list_backups(root), SizeIs(1));
  EXPECT_EQ(system_file("PL.TXT"), "old table");
}

TEST_F(CreatePlaylists, HeadphonesRemovedSinceOpeningFailsAndMakesNothing) {
  const Plan plan = plan_of("1", {playlist(1, "00000001", "Rock", {"a"})});
  // The root is removed after the plan is built. The call fails with NotFound and a pathless
  // error, and the root is not created again.
  fs::remove_all(root);
  const Expected<std::string> result = create_playlists(root, plan);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(result.error().text, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace velmora
