// The file work on exFAT, the file system real headphones use, mounted through FUSE: names are
// case-insensitive there, so the index that the device lists as ALLSONG.LST is the same file
// as allsong.lst.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/create_playlists.hpp"
#include "playlists/device_json.hpp"
#include "playlists/opening.hpp"
#include "playlists/restore.hpp"
#include "support/bounded_run.hpp"
#include "support/exfat_mount.hpp"
#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::BoundedResult;
using testing::ExfatMount;
using testing::read_whole_file;

const std::string kIndex = testing::all_songs_json("2", 2);

// Names (as listed) and bytes of the regular files directly in a folder.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = read_whole_file(entry.path());
    }
  }
  return files;
}

class OnExfat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount.ready()) {
      GTEST_SKIP() << "no exFAT through FUSE here: " << mount.why_not();
    }
    root = mount.path();
    fs::create_directories(root / "MUSIC" / "Rock");
    fs::create_directories(root / "MUSIC" / "Jazz");
    write(root / "MUSIC" / "Rock" / "a.mp3", "song");
    write(root / "MUSIC" / "Jazz" / "b.mp3", "song");
    fs::create_directories(root / "SYSTEM");
    // The device's own upper-case short name for its index.
    write(root / "SYSTEM" / "ALLSONG.LST", kIndex);
    write(root / "SYSTEM" / "PL.TXT", "[]");
    write(root / "SYSTEM" / "Old.temp", "an old playlist");
  }

  static void write(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // Open, then Create, in a bounded child: "ok <backup name>" or the error.
  std::string open_and_create() {
    const BoundedResult run = testing::run_bounded([this]() -> std::string {
      const PlanOrError opened = build_plan(root);
      if (!std::holds_alternative<Plan>(opened)) {
        return "open failed: " + std::get<FileError>(opened).text;
      }
      const Expected<std::string> created = create_playlists(root, std::get<Plan>(opened));
      return created ? "ok " + *created : "create failed: " + created.error().text;
    });
    return run.end == BoundedResult::End::Finished ? run.text : "hung or died";
  }

  std::string restore(const std::string& backup) {
    const BoundedResult run = testing::run_bounded([&]() -> std::string {
      const Expected<bool> changed = restore_backup(root, backup);
      return changed ? (*changed ? "ok changed" : "ok") : "restore failed: " + changed.error().text;
    });
    return run.end == BoundedResult::End::Finished ? run.text : "hung or died";
  }

  ExfatMount mount;
  fs::path root;
};

TEST_F(OnExfat, AnIndexListedInUpperCaseSurvivesCreateAndRestore) {
  const std::string created = open_and_create();
  ASSERT_EQ(created.rfind("ok ", 0), 0u) << created;
  const std::string backup = created.substr(3);
  EXPECT_EQ(files_in(root / "SYSTEM").at("ALLSONG.LST"), kIndex);
  EXPECT_EQ(files_in(root / "PLAYLIST_BACKUPS" / backup).at("ALLSONG.LST"), kIndex);

  // The device indexes its music anew after the backup; a restore must keep the new index.
  const std::string reindexed = testing::all_songs_json("2", 2) + " ";
  write(root / "SYSTEM" / "ALLSONG.LST", reindexed);
  EXPECT_EQ(restore(backup), "ok changed");
  const auto system = files_in(root / "SYSTEM");
  ASSERT_TRUE(system.contains("ALLSONG.LST"));
  EXPECT_EQ(system.at("ALLSONG.LST"), reindexed);

  // Unchanged since the backup: the restore says so.
  write(root / "SYSTEM" / "ALLSONG.LST", kIndex);
  EXPECT_EQ(restore(backup), "ok");
  EXPECT_EQ(files_in(root / "SYSTEM").at("ALLSONG.LST"), kIndex);
}

TEST_F(OnExfat, RestoringTheBackupOfACreateGivesSystemBackByteForByte) {
  const auto before = files_in(root / "SYSTEM");
  const std::string created = open_and_create();
  ASSERT_EQ(created.rfind("ok ", 0), 0u) << created;
  const auto written = files_in(root / "SYSTEM");
  EXPECT_TRUE(written.contains("Rock.temp"));
  EXPECT_TRUE(written.contains("Jazz.temp"));
  EXPECT_NE(written.at("PL.TXT"), "[]");

  EXPECT_EQ(restore(created.substr(3)), "ok");
  EXPECT_EQ(files_in(root / "SYSTEM"), before);
}

// Two spellings of one folder name, each in a folder of its own; exFAT holds them as one name,
// so one playlist must hold both folders' songs.
struct AlikeFolders {
  const char* label;
  std::string spellings[2];  // in MUSIC/x and MUSIC/y
};

void PrintTo(const AlikeFolders& alike, std::ostream* out) {
  *out << alike.label;
}

class OnExfatWithAlikeFolders : public OnExfat,
                                public ::testing::WithParamInterface<AlikeFolders> {};

TEST_P(OnExfatWithAlikeFolders, GiveOnePlaylistWithAllTheirSongs) {
  const AlikeFolders& alike = GetParam();
  fs::create_directories(root / "MUSIC" / "x" / alike.spellings[0]);
  fs::create_directories(root / "MUSIC" / "y" / alike.spellings[1]);
  write(root / "MUSIC" / "x" / alike.spellings[0] / "song.mp3", "song");
  write(root / "MUSIC" / "y" / alike.spellings[1] / "song.mp3", "song");
  write(root / "SYSTEM" / "ALLSONG.LST", testing::all_songs_json("4", 4));
  // The spelling met first in the walk names the playlist: the walk takes MUSIC's folders in
  // the order the file system lists them.
  std::string first = alike.spellings[0];
  std::string other = alike.spellings[1];
  for (const auto& entry : fs::directory_iterator(root / "MUSIC")) {
    const std::string name = entry.path().filename().string();
    if (name == "x" || name == "y") {
      if (name == "y") {
        std::swap(first, other);
      }
      break;
    }
  }
  const std::string created = open_and_create();
  ASSERT_EQ(created.rfind("ok ", 0), 0u) << created;

  const auto system = files_in(root / "SYSTEM");
  ASSERT_TRUE(system.contains(first + ".temp"));
  EXPECT_FALSE(system.contains(other + ".temp"));
  const auto entries = read_pl_txt(system.at("PL.TXT"));
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const PlTxtEntry& entry : *entries) {
    names.push_back(entry.play_list_name + " " + entry.music_num);
  }
  std::vector<std::string> expected = {"allsong.lst 4", "Jazz.lst 00000001",
                                       first + ".lst 00000002", "Rock.lst 00000001"};
  std::sort(expected.begin() + 1, expected.end());  // byte order: "live" after "Rock"
  EXPECT_EQ(names, expected);
  const std::string& playlist = system.at(first + ".temp");
  EXPECT_NE(playlist.find("\"musicNum\":\"00000002\""), std::string::npos) << playlist;
  // Every song of the device is in exactly one playlist file.
  for (const char* index : {"I0", "I1", "I2", "I3"}) {
    int holders = 0;
    for (const auto& [name, bytes] : system) {
      if (name.ends_with(".temp") &&
          bytes.find("\"index\":\"" + std::string(index) + "\"") != std::string::npos) {
        ++holders;
      }
    }
    EXPECT_EQ(holders, 1) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, OnExfatWithAlikeFolders,
    ::testing::Values(AlikeFolders{"LatinCase", {"Live", "live"}},
                      // A word ending in a final sigma, in small and in capital letters.
                      AlikeFolders{"FinalSigma",
                                   {"\xCE\x89\xCE\xBB\xCE\xB9\xCE\xBF\xCF\x82",
                                    "\xCE\x89\xCE\x9B\xCE\x99\xCE\x9F\xCE\xA3"}}),
    [](const ::testing::TestParamInfo<AlikeFolders>& info) { return info.param.label; });

// exFAT counts a name in UTF-16 units: 128 "é" are 256 bytes but 133 units with ".temp".
TEST_F(OnExfat, PlaylistNamesAreMeasuredAsTheFileSystemCountsThem) {
  write(root / "SYSTEM" / "ALLSONG.LST", testing::all_songs_json("3", 3));
  const auto add_folder = [this](const std::string& folder) {
    fs::create_directories(root / "MUSIC" / folder);
    write(root / "MUSIC" / folder / "c.mp3", "song");
  };

  const std::string too_long(251, 'n');  // 256 units with ".temp"
  add_folder(too_long);
  const auto before = files_in(root / "SYSTEM");
  EXPECT_EQ(open_and_create(), "create failed: the folder name " + too_long +
                                   " is too long for the headphones: its playlist file name "
                                   "would be 256 characters, and their file system takes at "
                                   "most 255");
  EXPECT_FALSE(fs::exists(root / "PLAYLIST_BACKUPS"));
  EXPECT_EQ(files_in(root / "SYSTEM"), before);
  fs::remove_all(root / "MUSIC" / too_long);

  std::string accented;
  for (int i = 0; i < 128; ++i) {
    accented += "\xC3\xA9";
  }
  add_folder(accented);
  const std::string created = open_and_create();
  EXPECT_EQ(created.substr(0, 3), "ok ") << created;
  EXPECT_TRUE(files_in(root / "SYSTEM").contains(accented + ".temp"));
}

}  // namespace
}  // namespace velmora
