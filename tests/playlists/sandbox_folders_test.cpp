#include "playlists/sandbox_folders.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Hidden files are songs on the headphones, so only the two names every listing has are
// passed over.
TEST(IsDotEntry, IsOnlyTheFolderItselfAndItsParent) {
  for (const char* name : {".", ".."}) {
    EXPECT_TRUE(is_dot_entry(name)) << name;
  }
  for (const char* name : {"...", ".hidden", "..hidden", ".a", "a.", "a", ""}) {
    EXPECT_FALSE(is_dot_entry(name)) << name;
  }
}

// Every folder below the headphones folder is reached without a link and never above it,
// whether the kernel resolves the path in one call or it is walked one component at a time.
TEST(OpenFolderBelow, RefusesLinksFilesAndClimbingOut) {
  TempDir dir;
  const fs::path root = dir.make_dir("AQUA");
  dir.make_dir("AQUA/PLAYLIST_BACKUPS/2025-01-31T08-05-09Z");
  dir.make_dir("elsewhere/secret");
  fs::create_symlink(dir.path() / "elsewhere", root / "SYSTEM");
  fs::create_symlink(dir.path() / "elsewhere", root / "PLAYLIST_BACKUPS" / "planted");
  dir.write("AQUA/file", "");
  struct Case {
    const char* relative;
    std::string reason;  // empty: opens
  };
  const std::vector<Case> cases = {
      {"PLAYLIST_BACKUPS", ""},
      {"PLAYLIST_BACKUPS/2025-01-31T08-05-09Z", ""},
      {"SYSTEM", "Too many levels of symbolic links (os error 40)"},
      {"SYSTEM/secret", "Too many levels of symbolic links (os error 40)"},
      {"PLAYLIST_BACKUPS/planted", "Too many levels of symbolic links (os error 40)"},
      {"file", "Not a directory (os error 20)"},
      {"missing", "No such file or directory (os error 2)"},
      {"../elsewhere", "Invalid cross-device link (os error 18)"},
      {"PLAYLIST_BACKUPS/../../elsewhere", "Invalid cross-device link (os error 18)"},
  };
  Expected<OpenFolder> headphones = open_folder_by_path(root);
  ASSERT_TRUE(headphones);
  for (FolderAccess access : {FolderAccess::List, FolderAccess::SearchOnly}) {
    for (FolderWalk walk : {FolderWalk::Best, FolderWalk::PerComponent}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.relative) +
                     (walk == FolderWalk::Best ? " (best)" : " (per component)") +
                     (access == FolderAccess::List ? "" : " (search only)"));
        Expected<OpenFolder> folder = open_folder_below(*headphones, c.relative, walk, access);
        if (c.reason.empty()) {
          ASSERT_TRUE(folder) << folder.error().text;
          struct stat opened;
          struct stat expected;
          ASSERT_EQ(fstat(folder->fd.get(), &opened), 0);
          ASSERT_EQ(stat((root / c.relative).c_str(), &expected), 0);
          EXPECT_EQ(opened.st_ino, expected.st_ino);
        } else {
          ASSERT_FALSE(folder);
          EXPECT_EQ(folder.error().text, (root / c.relative).string() + ": " + c.reason);
        }
      }
    }
  }
}

// The headphones folder itself is the user's choice and may be reached through a link.
TEST(OpenHeadphonesFolder, FollowsALinkToTheHeadphones) {
  TempDir dir;
  dir.write("AQUA/SYSTEM/PL.TXT", "[]");
  fs::create_symlink(dir.path() / "AQUA", dir.path() / "link");
  Expected<OpenFolder> root = open_folder_by_path(dir.path() / "link");
  ASSERT_TRUE(root);
  EXPECT_TRUE(open_folder_below(*root, "SYSTEM"));
  const Expected<OpenFolder> missing = open_folder_by_path(dir.path() / "gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace velmora
