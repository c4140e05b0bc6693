/*
 * Tests how headphones are found: default_mount_folders builds its list from USER at each call,
 * drive_roots gives one root per drive letter, and find_headphones tests every entry of each mount
 * folder and then each drive root itself. listing_order reads a folder in the order the system
 * gives, so the expected results follow that order rather than a sorted one. UserVariable sets
 * USER for one case and puts the old value back when it is destroyed. The tests that pass relative
 * paths move the working directory into the temporary folder with WorkingDirectory.
 */
#include "playlists/discovery.hpp"

#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::make_headphones;
using testing::TempDir;
using testing::WorkingDirectory;

// The names in a folder in the order the system lists them.
std::vector<std::string> listing_order(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    // readdir also reports "." and "..", which are not entries of the folder.
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  closedir(listing);
  return names;
}

// Sets or unsets USER for one test and puts the old value back after.
class UserVariable {
 public:
  // The old value is saved before USER is changed, so the destructor can put it back; if USER was
  // absent, nothing is saved.
  explicit UserVariable(const std::optional<std::string>& value) {
    if (const char* old = getenv("USER")) {
      saved_ = old;
    }
    if (value) {
      setenv("USER", value->c_str(), 1);
    } else {
      unsetenv("USER");
    }
  }
  ~UserVariable() {
    // With nothing saved, USER is unset again, so a run that started without USER ends without it.
    if (saved_) {
      setenv("USER", saved_->c_str(), 1);
    } else {
      unsetenv("USER");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(DefaultMountFolders, JoinsTheUserNameReadAtEachCall) {
  struct Case {
    const char* name;
    std::optional<std::string> user;
    std::vector<fs::path> expected;
  };
  // When USER is unset, empty or not valid UTF-8, the result ends in "/media/" and "/run/media/"
  // with a trailing slash. Valid non-ASCII UTF-8 is joined unchanged.
  const std::vector<Case> cases = {
      {"a user", "alice", {"/Volumes", "/media", "/mnt", "/media/alice", "/run/media/alice"}},
      {"not set", std::nullopt, {"/Volumes", "/media", "/mnt", "/media/", "/run/media/"}},
      {"empty", "", {"/Volumes", "/media", "/mnt", "/media/", "/run/media/"}},
      {"not valid text", "al\xFFice", {"/Volumes", "/media", "/mnt", "/media/", "/run/media/"}},
      {"non-ASCII text",
       "J\xC3\xB6rg",
       {"/Volumes", "/media", "/mnt", "/media/J\xC3\xB6rg", "/run/media/J\xC3\xB6rg"}},
  };
  for (const Case& c : cases) {
    // Each iteration restores USER before the next case sets it, so no case sees another's value.
    UserVariable user(c.user);
    EXPECT_EQ(default_mount_folders(), c.expected) << c.name;
  }
}

TEST(DriveRoots, AreTheLettersAToZWithColonAndBackslash) {
  const std::vector<fs::path> roots = drive_roots();
  ASSERT_EQ(roots.size(), 26u);
  EXPECT_EQ(roots.front(), "A:\\");
  EXPECT_EQ(roots[7], "H:\\");
  EXPECT_EQ(roots.back(), "Z:\\");
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // The root is built from 'A' + i, so index 7 gives "H:\".
    const std::string expected{static_cast<char>('A' + i), ':', '\\'};
    EXPECT_EQ(roots[i].native(), expected);
  }
}

TEST(FindHeadphones, TestsEveryEntryOfEachMountFolderInListingOrder) {
  TempDir temp;
  const fs::path first = temp.make_dir("first");
  make_headphones(temp, "first/HP1", {});
  make_headphones(temp, "first/HP2", {});
  make_headphones(temp, "first/HP3", {});
  temp.write("first/a-file", "x");
  temp.make_dir("first/no-allsong/MUSIC");
  temp.write("first/no-music/SYSTEM/allsong.lst", "{}");
  make_headphones(temp, "first/nested/HP-too-deep", {});
  // A link to headphones counts as headphones, while a link whose target does not exist is left
  // out.
  fs::create_directory_symlink(temp.path() / "first/HP1", first / "link-to-HP1");
  fs::create_directory_symlink(temp.path() / "gone", first / "broken-link");
  const fs::path second = temp.make_dir("second");
  const fs::path in_second = make_headphones(temp, "second/X", {});
  make_headphones(temp, "self-is-headphones", {});

  std::vector<fs::path> expected_first;
  for (const std::string& name : listing_order(first)) {
    // Expected: HP1, HP2, HP3 and the link, in listing order. The file, the folders lacking
    // allsong.lst or MUSIC, and the nested headphones are not expected.
    if (name.rfind("HP", 0) == 0 || name == "link-to-HP1") {
      expected_first.push_back(first / name);
    }
  }
  ASSERT_EQ(expected_first.size(), 4u);

  // The missing folder and the plain file give nothing. first appears twice and its results appear
  // twice, with no merging. self-is-headphones is itself headphones, but only its entries are
  // tested.
  const std::vector<fs::path> mount_folders = {
      temp.path() / "missing",           first, temp.path() / "first/a-file", second, first,
      temp.path() / "self-is-headphones"};
  std::vector<fs::path> expected = expected_first;
  expected.push_back(in_second);
  expected.insert(expected.end(), expected_first.begin(), expected_first.end());
  EXPECT_EQ(find_headphones(mount_folders, {}), expected);
}

TEST(FindHeadphones, DrivePassTestsEachRootItselfAfterAllMountFolders) {
  TempDir temp;
  // Here the drive roots are ordinary relative names inside the temporary folder. The roots are
  // found in letter order, C before H, after everything in the mount folders.
  make_headphones(temp, "H:\\", {});
  make_headphones(temp, "C:\\", {});
  make_headphones(temp, "mounts/Phones", {});
  temp.make_dir("D:\\");                     // a root without headphones
  make_headphones(temp, "E:\\/inside", {});  // a root's entries are never looked at
  WorkingDirectory here(temp.path());

  const std::vector<fs::path> found = find_headphones({"mounts"}, drive_roots());
  EXPECT_EQ(found, (std::vector<fs::path>{"mounts/Phones", "C:\\", "H:\\"}));
}

TEST(FindHeadphones, NothingFoundIsAnEmptyList) {
  TempDir temp;
  temp.make_dir("empty");
  WorkingDirectory here(temp.path());
  EXPECT_TRUE(find_headphones({"empty", "missing"}, drive_roots()).empty());
}

TEST(FindHeadphones, EmptyUserNameListsMediaEntriesTwice) {
  TempDir temp;
  const fs::path media = temp.make_dir("media");
  make_headphones(temp, "media/Aqua", {});
  temp.make_dir("mnt");
  // The same shape as the fixed list, rooted in the temporary folder.
  const std::vector<fs::path> mount_folders = {temp.path() / "Volumes", media, temp.path() / "mnt",
                                               media / "", temp.path() / "run/media" / ""};
  EXPECT_EQ(find_headphones(mount_folders, {}),
            (std::vector<fs::path>{media / "Aqua", media / "" / "Aqua"}));
  EXPECT_EQ((media / "" / "Aqua").native(), (media / "Aqua").native());
}

}  // namespace
}  // namespace velmora
