// Folders and files that change under the program between the moment the window showed them
// and the click: each case must end with the right error, nothing left open, and SYSTEM either
// untouched or backed up completely.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "faults/fault_fixture.hpp"
#include "playlists/create_playlists.hpp"
#include "playlists/file_error.hpp"
#include "playlists/restore.hpp"
#include "support/temp_dir.hpp"

namespace velmora::faults {
namespace {

// Whether this process can write a file whose mode bits forbid it (root can).
bool can_write_despite_mode(const fs::path& file) {
  // access checks with the process's real ids; 0 means a write would get through despite the 0444
  // mode, and then the read-only cases expect success instead of EACCES.
  return access(file.c_str(), W_OK) == 0;
}

// One create case: change alters the freshly built fixture before SYSTEM is snapshotted, and
// expected is asked only after that change.
struct CreateCase {
  const char* label;
  std::function<void(const fs::path& root)> change;
  // The error expected, or none for success; given the root once changed.
  std::function<std::optional<ErrorExpectation>(const fs::path& root)> expected;
};

// Each case gets its own temporary root, so a chmod or a stray file from one case never reaches
// the next.
TEST(ChangingFolders, CreatePlaylists) {
  const CreateCase cases[] = {
      {"PLAYLIST_BACKUPS is a file",
       [](const fs::path& root) { write_file(root / "PLAYLIST_BACKUPS", "not a folder"); },
       [](const fs::path&) { return ErrorExpectation::os(EEXIST, PathPrefix::Never); }},
      {"a playlist file made read-only",
       [](const fs::path& root) { chmod((root / "SYSTEM" / "Rock.temp").c_str(), 0444); },
       [](const fs::path& root) -> std::optional<ErrorExpectation> {
         if (can_write_despite_mode(root / "SYSTEM" / "Rock.temp")) {
           return std::nullopt;
         }
         return ErrorExpectation::os(EACCES, PathPrefix::Always);
       }},
  };
  for (const CreateCase& c : cases) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    CreateFixture fixture = CreateFixture::build(root);
    c.change(root);
    // Taken after the change, so the stray PLAYLIST_BACKUPS file or the read-only Rock.temp counts
    // as the starting state that the checks compare against.
    fixture.system_before = snapshot_files(root / "SYSTEM");
    // Evaluated after the change, because can_write_despite_mode has to test the file once it is
    // already 0444.
    const auto expected = c.expected(root);
    // An equal count after the call means the procedure closed every descriptor it opened, on
    // success and on failure alike.
    const int fds = count_open_fds();
    const Outcome outcome = Outcome::of(create_playlists(root, fixture.plan));
    EXPECT_EQ(count_open_fds(), fds) << c.label;
    EXPECT_EQ(outcome.kind, expected ? Outcome::Kind::Failed : Outcome::Kind::Succeeded)
        << c.label << ": " << outcome.describe();
    std::optional<std::string> backup;
    // backup is set only when check_create found one new backup that holds SYSTEM exactly as it
    // was.
    auto problems = check_create(fixture, outcome, expected, backup);
    if (backup) {
      // Makes Rock.temp writable again so that the recovering restore can overwrite it; without
      // this, a non-root run would fail the recovery with EACCES.
      chmod((root / "SYSTEM" / "Rock.temp").c_str(), 0644);
      for (auto& problem : check_recovery(root, *backup, fixture.system_before)) {
        problems.push_back(std::move(problem));
      }
    }
    EXPECT_TRUE(problems.empty()) << c.label << join_problems(problems);
  }
}

// The headphones were unplugged after the plan was shown: nothing is made where they were.
TEST(ChangingFolders, HeadphonesFolderRemovedBeforeCreate) {
  // The root is built and then removed entirely, so the plan refers to folders that no longer
  // exist.
  velmora::testing::TempDir dir;
  const fs::path root = dir.path() / "AQUA";
  fs::create_directory(root);
  const CreateFixture fixture = CreateFixture::build(root);
  fs::remove_all(root);
  const int fds = count_open_fds();
  const auto result = create_playlists(root, fixture.plan);
  EXPECT_EQ(count_open_fds(), fds);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::NotFound);
  // The error text carries no path in front.
  EXPECT_EQ(result.error().text, "No such file or directory (os error 2)");
  // The failed run must not recreate the headphones folder.
  EXPECT_FALSE(fs::exists(root));
}

// makes_safety_backup says whether the run must add exactly one folder to PLAYLIST_BACKUPS;
// otherwise the count must stay the same.
struct RestoreCase {
  const char* label;
  std::function<void(const fs::path& root, const RestoreFixture& fixture)> change;
  std::function<std::optional<ErrorExpectation>(const fs::path& root)> expected;
  bool makes_safety_backup;
};

TEST(ChangingFolders, RestoreBackup) {
  const RestoreCase cases[] = {
      {"the chosen backup was removed",
       [](const fs::path& root, const RestoreFixture& fixture) {
         // Removing the chosen backup leaves PLAYLIST_BACKUPS empty, so the count check at the end
         // expects 0 entries before and after.
         fs::remove_all(root / "PLAYLIST_BACKUPS" / fixture.chosen);
       },
       [](const fs::path&) { return ErrorExpectation::os(ENOENT, PathPrefix::Always); }, false},
      {"the chosen backup became a file",
       [](const fs::path& root, const RestoreFixture& fixture) {
         const fs::path chosen = root / "PLAYLIST_BACKUPS" / fixture.chosen;
         fs::remove_all(chosen);
         // Same name, but now a regular file, so opening it as a folder gives ENOTDIR.
         write_file(chosen, "not a folder");
       },
       [](const fs::path&) { return ErrorExpectation::os(ENOTDIR, PathPrefix::Always); }, false},
      {"SYSTEM was removed",
       [](const fs::path& root, const RestoreFixture&) { fs::remove_all(root / "SYSTEM"); },
       // SYSTEM is opened first: without it no safety backup is made.
       [](const fs::path&) { return ErrorExpectation::os(ENOENT, PathPrefix::Always); }, false},
      {"a playlist file to delete made read-only",
       [](const fs::path& root, const RestoreFixture&) {
         // Extra.temp is one of the fixture's deletable files. Removing a file depends on its
         // folder's permissions and not on the file's own mode, so this case expects success
         // together with a safety backup.
         chmod((root / "SYSTEM" / "Extra.temp").c_str(), 0444);
       },
       [](const fs::path&) { return std::nullopt; }, true},
      {"a playlist file to overwrite made read-only",
       [](const fs::path& root, const RestoreFixture&) {
         // Rock.temp is in the chosen backup, so the restore has to overwrite it, and for that the
         // file's mode matters.
         chmod((root / "SYSTEM" / "Rock.temp").c_str(), 0444);
       },
       [](const fs::path& root) -> std::optional<ErrorExpectation> {
         if (can_write_despite_mode(root / "SYSTEM" / "Rock.temp")) {
           return std::nullopt;
         }
         return ErrorExpectation::os(EACCES, PathPrefix::Always);
       },
       true},
  };
  for (const RestoreCase& c : cases) {
    velmora::testing::TempDir dir;
    const fs::path root = dir.path() / "AQUA";
    fs::create_directory(root);
    RestoreFixture fixture = RestoreFixture::build(root);
    c.change(root, fixture);
    // The fixture as it stands after the change, so the checks compare with that.
    fixture.system_before = snapshot_files(root / "SYSTEM");
    fixture.chosen_files = snapshot_files(root / "PLAYLIST_BACKUPS" / fixture.chosen);
    // Recomputed from the updated snapshots. When the chosen backup is gone, chosen_files is
    // empty, and the expected result is SYSTEM minus the deletable files.
    fixture.system_after = fixture.restored_system();
    const auto expected = c.expected(root);
    const auto backups_before = entry_names(root / "PLAYLIST_BACKUPS");
    const int fds = count_open_fds();
    const Outcome outcome = Outcome::of(restore_backup(root, fixture.chosen));
    EXPECT_EQ(count_open_fds(), fds) << c.label;
    EXPECT_EQ(outcome.kind, expected ? Outcome::Kind::Failed : Outcome::Kind::Succeeded)
        << c.label << ": " << outcome.describe();
    // For the read-only Extra.temp case, the one entry that was there before (the chosen backup)
    // becomes 2 after the run; a failing case must leave it at 1.
    EXPECT_EQ(entry_names(root / "PLAYLIST_BACKUPS").size(),
              backups_before.size() + (c.makes_safety_backup ? 1 : 0))
        << c.label;
    std::optional<std::string> backup;
    auto problems = check_restore(fixture, outcome, expected, backup);
    EXPECT_TRUE(problems.empty()) << c.label << join_problems(problems);
  }
}

}  // namespace
}  // namespace velmora::faults
