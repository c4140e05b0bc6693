// The status texts of "Create playlists" and "Restore", spelled out here once, and what the
// two actions do when the App gives them nothing to work on. The work itself, from a click
// on real headphones folders, is in frame_test.cpp.
#include "ui/actions.hpp"

#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::make_headphones;
using testing::TempDir;

// One named row of the status table. status is a lambda, so the status function runs inside the
// test body. PrintTo makes gtest print only the row's name, not the bytes of the std::function.
struct StatusCase {
  const char* name;
  std::function<std::string()> status;
  const char* expected;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class StatusTexts : public ::testing::TestWithParam<StatusCase> {};

// The comparison covers the whole string, so a changed word, a punctuation mark or a trailing
// space in any status fails the row named for it.
TEST_P(StatusTexts, AreTheWindowsWordsWithTheNameOrErrorInPlace) {
  EXPECT_EQ(GetParam().status(), GetParam().expected);
}

// Names and errors come from the headphones: braces in them are text, not formatting.
INSTANTIATE_TEST_SUITE_P(
    Events, StatusTexts,
    ::testing::Values(
        StatusCase{"created", [] { return created_status("2025-01-01T00-00-00Z"); },
                   "Done! Your old playlists were backed up as 2025-01-01T00-00-00Z. Safely "
                   "eject your headphones now."},
        StatusCase{"restored",
                   [] { return restored_status("2024-01-01T00-00-00Z", MusicSinceBackup::Same); },
                   "Restored playlists from 2024-01-01T00-00-00Z. Safely eject your headphones "
                   "now."},
        StatusCase{
            "restored_after_the_music_changed",
            [] { return restored_status("2024-01-01T00-00-00Z", MusicSinceBackup::Changed); },
            "Restored playlists from 2024-01-01T00-00-00Z, but your music changed since "
            "that backup, so some songs in those playlists may be wrong. Safely eject "
            "your headphones now."},
        StatusCase{"failed", [] { return failed_status("SYSTEM/PL.TXT: No space left on device"); },
                   "Something went wrong: SYSTEM/PL.TXT: No space left on device"},
        StatusCase{"name_with_braces",
                   [] { return restored_status("{} {0} {:>9}", MusicSinceBackup::Same); },
                   "Restored playlists from {} {0} {:>9}. Safely eject your headphones now."},
        StatusCase{"error_with_braces", [] { return failed_status("{oops}"); },
                   "Something went wrong: {oops}"}),
    [](const auto& info) { return std::string(info.param.name); });

// state puts the App into one of the states that leave an action nothing to do, given the root of
// freshly made headphones. action is the action under test.
struct NothingToDoCase {
  const char* name;
  std::function<void(App& app, const fs::path& root)> state;
  std::function<void(App& app)> action;
  friend void PrintTo(const NothingToDoCase& c, std::ostream* os) { *os << c.name; }
};

class NothingToDo : public ::testing::TestWithParam<NothingToDoCase> {};

// The window offers no button then; an action that runs anyway touches neither the App nor
// the headphones.
TEST_P(NothingToDo, TheActionLeavesAppAndHeadphonesAlone) {
  TempDir temp;
  // One song in a Rock folder and one backup, so PLAYLIST_BACKUPS starts with exactly one entry.
  const fs::path root = make_headphones(temp, "hp", {"Rock/a.mp3"}, {"2024-01-01T00-00-00Z"});
  App app;
  // The state runs before status and backups are set. plan_only calls open_headphones, which
  // clears the status and reloads the backups, so setting them afterwards leaves every later
  // change to the action.
  GetParam().state(app, root);
  app.status = "an old message";
  app.backups = {"2024-01-01T00-00-00Z"};
  GetParam().action(app);
  EXPECT_EQ(app.status, "an old message");
  EXPECT_EQ(app.backups, std::vector<std::string>{"2024-01-01T00-00-00Z"});
  // A new backup would add a second entry to PLAYLIST_BACKUPS, so a count of 1 shows that the
  // action made none.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(root / "PLAYLIST_BACKUPS"), fs::directory_iterator()),
      1);
  // The headphones hold only a Rock folder, so this file is the one to look for in SYSTEM.
  EXPECT_FALSE(fs::exists(root / "SYSTEM" / "Rock.temp"));
}

// Both actions are adapted to the one signature the table takes. Restore names the one backup the
// headphones hold, so a missing backup is never why it has nothing to do.
const auto kCreate = [](App& app) { run_create(app); };
const auto kRestore = [](App& app) { run_restore(app, "2024-01-01T00-00-00Z"); };

// A plan, but no headphones open.
void plan_only(App& app, const fs::path& root) {
  // Opening builds a real plan from the headphones. Resetting headphones afterwards leaves that
  // plan with no open folder.
  open_headphones(app, root);
  app.headphones.reset();
}

INSTANTIATE_TEST_SUITE_P(
    States, NothingToDo,
    ::testing::Values(NothingToDoCase{"create_without_headphones", plan_only, kCreate},
                      NothingToDoCase{"restore_without_headphones", plan_only, kRestore},
                      NothingToDoCase{"create_without_a_plan",
                                      [](App& app, const fs::path& root) { app.headphones = root; },
                                      kCreate},
                      NothingToDoCase{"create_with_a_plan_error",
                                      [](App& app, const fs::path& root) {
                                        // headphones is set directly, without open_headphones, so
                                        // app.plan is empty in the row above. In this row it holds
                                        // a FileError instead of a Plan.
                                        app.headphones = root;
                                        app.plan =
                                            FileError{ErrorKind::InvalidData,
                                                      "The MUSIC folder has 1 files, but the "
                                                      "headphones know about 2 songs."};
                                      },
                                      kCreate}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
