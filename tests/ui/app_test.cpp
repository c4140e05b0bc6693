/*
 * Checks what open_headphones and refresh_headphones do to an App, against headphones folders that
 * make_headphones builds inside a TempDir. A good open sets the folder, a plan, the backups and an
 * empty status. A folder that fails the headphones test changes only the status. A folder whose
 * plan fails to build still counts as open. refresh_headphones replaces the candidates on every
 * scan, and it opens the first one only while nothing is open, so an open folder survives later
 * scans even after it has gone from disk.
 */
#include "ui/app.hpp"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/headphones_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::make_headphones;
using testing::TempDir;

// Returns null both when there is no plan and when the plan holds a FileError, so one pointer test
// means "a usable plan".
const Plan* plan_in(const App& app) {
  return app.plan ? std::get_if<Plan>(&*app.plan) : nullptr;
}

// Collects the playlist ids in plan order. Comparing two such lists shows whether a plan was
// rebuilt or kept.
std::vector<std::string> ids_of(const Plan& plan) {
  std::vector<std::string> ids;
  for (const PlaylistPlan& playlist : plan.playlists) {
    ids.push_back(playlist.playlist_id);
  }
  return ids;
}

TEST(OpenHeadphones, StoresPlanBackupsAndFolderAndClearsStatus) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"Rock/song.mp3", "Jazz/song.mp3"},
                                        {"2024-05-01T10-00-00Z", "2024-06-01T09-00-00Z"});
  App app;
  app.status = "an old message";
  open_headphones(app, root);

  EXPECT_EQ(app.status, "");
  ASSERT_TRUE(app.headphones);
  EXPECT_EQ(*app.headphones, root);
  const Plan* plan = plan_in(app);
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(plan->playlists.size(), 2u);
  // Jazz is first although Rock/song.mp3 was made first, so the playlists do not follow the order
  // in which the songs were written.
  EXPECT_EQ(plan->playlists[0].folder, "Jazz");
  // The backup whose name sorts later comes first, though it was given second.
  EXPECT_EQ(app.backups,
            (std::vector<std::string>{"2024-06-01T09-00-00Z", "2024-05-01T10-00-00Z"}));
  EXPECT_TRUE(app.candidates.empty());
  EXPECT_FALSE(app.show_about);
}

TEST(OpenHeadphones, FolderThatFailsTheTestOnlySetsStatus) {
  TempDir temp;
  const fs::path root = make_headphones(temp, "hp", {"Rock/song.mp3"}, {"2024-05-01T10-00-00Z"});
  // make_dir returns the MUSIC path, and its parent is a folder with MUSIC but no
  // SYSTEM/allsong.lst.
  const fs::path other = temp.make_dir("not-headphones/MUSIC").parent_path();
  App app;
  open_headphones(app, root);
  ASSERT_NE(plan_in(app), nullptr);
  // The first playlist is customised, so a rebuilt plan would show: a rebuild resets order,
  // custom_order and ids, as OpeningAgainBuildsAFreshPlan checks.
  std::get<Plan>(*app.plan).playlists[0].order = SortOrder::NewestFirst;
  std::get<Plan>(*app.plan).playlists[0].custom_order = std::vector<std::size_t>{0};
  const std::string id = std::get<Plan>(*app.plan).playlists[0].playlist_id;

  open_headphones(app, other);
  // The message names the rejected folder, while the checks below show that the folder, plan and
  // backups of the earlier open are all kept.
  EXPECT_EQ(app.status, other.string() +
                            " doesn't look like Suunto headphones: it needs a MUSIC folder and a "
                            "SYSTEM/allsong.lst file.");
  ASSERT_TRUE(app.headphones);
  EXPECT_EQ(*app.headphones, root);
  const Plan* plan = plan_in(app);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->playlists[0].order, SortOrder::NewestFirst);
  EXPECT_TRUE(plan->playlists[0].custom_order);
  EXPECT_EQ(plan->playlists[0].playlist_id, id);
  EXPECT_EQ(app.backups, std::vector<std::string>{"2024-05-01T10-00-00Z"});

  // A later good open clears the message again.
  open_headphones(app, root);
  EXPECT_EQ(app.status, "");
}

TEST(OpenHeadphones, FailedBuildStillCountsAsOpen) {
  TempDir temp;
  const fs::path good = make_headphones(temp, "good", {"Rock/song.mp3"});
  const fs::path broken =
      make_headphones(temp, "broken", {"Rock/song.mp3"}, {"2025-01-01T00-00-00Z"});
  // allsong.lst is rewritten to claim 2 songs while MUSIC holds 1, so building the plan fails.
  temp.write("broken/SYSTEM/allsong.lst", R"({"musicNum":"2","musicList":[]})");
  App app;
  open_headphones(app, good);
  open_headphones(app, broken);

  ASSERT_TRUE(app.plan);
  ASSERT_TRUE(std::holds_alternative<FileError>(*app.plan));
  // rfind with position 0 is a prefix test. The error starts with the mismatch sentence and a
  // blank line, and whatever follows is not checked.
  EXPECT_EQ(std::get<FileError>(*app.plan).text.rfind("The MUSIC folder has 1 files, but the "
                                                      "headphones know about 2 songs.\n\n",
                                                      0),
            0u);
  // Backups and folder now come from broken, not good, so the failed build still replaced the
  // earlier open.
  EXPECT_EQ(app.backups, std::vector<std::string>{"2025-01-01T00-00-00Z"});
  ASSERT_TRUE(app.headphones);
  EXPECT_EQ(*app.headphones, broken);
  EXPECT_EQ(app.status, "");
}

TEST(OpenHeadphones, OpeningAgainBuildsAFreshPlan) {
  TempDir temp;
  const fs::path root =
      make_headphones(temp, "hp", {"A/song.mp3", "B/song.mp3", "C/song.mp3", "D/song.mp3"});
  App app;
  open_headphones(app, root);
  ASSERT_NE(plan_in(app), nullptr);
  const std::vector<std::string> old_ids = ids_of(*plan_in(app));
  for (PlaylistPlan& playlist : std::get<Plan>(*app.plan).playlists) {
    playlist.order = SortOrder::Custom;
    playlist.custom_order = std::vector<std::size_t>{0};
  }
  app.status = "Done!";

  open_headphones(app, root);
  const Plan* plan = plan_in(app);
  ASSERT_NE(plan, nullptr);
  // The same folder reopened gives different ids, so each build makes fresh ids.
  EXPECT_NE(ids_of(*plan), old_ids);
  for (const PlaylistPlan& playlist : plan->playlists) {
    // Every playlist is back to NameAToZ with no custom_order, whatever it held before.
    EXPECT_EQ(playlist.order, SortOrder::NameAToZ);
    EXPECT_FALSE(playlist.custom_order);
  }
  EXPECT_EQ(app.status, "");
}

TEST(RefreshHeadphones, ReplacesCandidatesAndOpensTheFirstWhenNoneIsOpen) {
  TempDir temp;
  const fs::path mounts = temp.make_dir("mounts");
  const fs::path only = make_headphones(temp, "mounts/Aqua", {"Rock/song.mp3"});
  const fs::path later = make_headphones(temp, "later/Aqua2", {"Pop/song.mp3"});
  App app;
  // "stale" exists nowhere, so its absence afterwards shows that candidates are replaced, not
  // merged.
  app.candidates = {"stale"};
  refresh_headphones(app, {mounts, temp.path() / "later"}, {});

  // The candidates follow the order of the roots passed: Aqua under mounts comes before Aqua2
  // under later.
  EXPECT_EQ(app.candidates, (std::vector<fs::path>{only, later}));
  ASSERT_TRUE(app.headphones);
  EXPECT_EQ(*app.headphones, only);
  ASSERT_NE(plan_in(app), nullptr);
  EXPECT_EQ(plan_in(app)->playlists[0].folder, "Rock");
}

TEST(RefreshHeadphones, OpenHeadphonesStayWhenTheyDisappearFromTheScan) {
  TempDir temp;
  const fs::path mounts = temp.make_dir("mounts");
  const fs::path first =
      make_headphones(temp, "mounts/Aqua", {"Rock/song.mp3"}, {"2024-05-01T10-00-00Z"});
  App app;
  refresh_headphones(app, {mounts}, {});
  ASSERT_TRUE(app.headphones);
  const std::vector<std::string> ids = ids_of(*plan_in(app));
  app.status = "Done!";

  // The open folder is deleted from disk before the rescan, so headphones now points at a path
  // that no longer exists.
  fs::remove_all(first);
  const fs::path second = make_headphones(temp, "mounts/Other", {"Jazz/song.mp3"});
  refresh_headphones(app, {mounts}, {});
  EXPECT_EQ(app.candidates, std::vector<fs::path>{second});
  EXPECT_EQ(*app.headphones, first);
  ASSERT_NE(plan_in(app), nullptr);
  EXPECT_EQ(ids_of(*plan_in(app)), ids);
  EXPECT_EQ(app.backups, std::vector<std::string>{"2024-05-01T10-00-00Z"});
  // The status survives because the refresh opened nothing new.
  EXPECT_EQ(app.status, "Done!");

  // A root that does not exist yields no candidates and still leaves the open folder alone.
  refresh_headphones(app, {temp.path() / "nothing-here"}, {});
  EXPECT_TRUE(app.candidates.empty());
  EXPECT_EQ(*app.headphones, first);
}

TEST(RefreshHeadphones, NothingFoundChangesOnlyCandidates) {
  TempDir temp;
  App app;
  app.candidates = {"stale"};
  app.status = "kept";
  refresh_headphones(app, {temp.path() / "missing"}, {temp.path() / "also-missing"});
  EXPECT_TRUE(app.candidates.empty());
  EXPECT_FALSE(app.headphones);
  EXPECT_FALSE(app.plan);
  EXPECT_EQ(app.status, "kept");
}

}  // namespace
}  // namespace velmora
