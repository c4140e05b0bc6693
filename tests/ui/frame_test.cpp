// The whole window, frame by frame, in a real Dear ImGui context without a GPU, against
// headphones folders on disk. The program finds drive roots ("H:\") in its working folder,
// so each test works in a temporary folder that holds its fixture drives.
#include "ui/frame.hpp"

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/headphones_fixture.hpp"
#include "support/imgui_harness.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"
#include "ui/actions.hpp"
#include "ui/create_app.hpp"
#include "ui/panels/backups_list.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/panels/footer_panel.hpp"
#include "ui/panels/headphones_row.hpp"
#include "ui/panels/plan_list.hpp"
#include "ui/window/draw_fingerprint.hpp"
#include "ui/window/folder_picker.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::all_songs_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::hex_count;
using testing::ImGuiHarness;
using testing::make_headphones;
using testing::read_whole_file;
using ::testing::StartsWith;
using testing::TempDir;
using testing::WorkingDirectory;

// Two music folders: Rock with two songs, Jazz with one.
const std::vector<std::string> kTwoFolders = {"Rock/b.mp3", "Rock/a.mp3", "Jazz/c.mp3"};

ImGuiID row_button_id(ImGuiWindow* list, int row, const char* label) {
  const ImGuiID row_id = ImHashData(&row, sizeof row, list->ID);
  return ImHashStr(label, 0, row_id);
}

// A backup row's widgets are told apart by the backup's name.
ImGuiID restore_button_id(ImGuiWindow* list, const std::string& backup) {
  const ImGuiID row_id = ImHashStr(backup.data(), backup.size(), list->ID);
  return ImHashStr(kRestoreButtonText, 0, row_id);
}

class FrameTest : public ::testing::Test {
 protected:
  void TearDown() override { set_folder_picker(nullptr); }

  // The folders whose sections are drawn open (their order choice shown) while `step` runs.
  static std::vector<std::string> open_sections_during(const std::function<void()>& step) {
    std::vector<std::string> open;
    const PlanListLayoutObserver observer = [&](std::string_view folder, PlanListItem kind,
                                                std::size_t, ImVec2, ImVec2) {
      if (kind == PlanListItem::OrderCombo) {
        open.emplace_back(folder);
      }
    };
    observe_plan_list_layout(&observer);
    step();
    observe_plan_list_layout(nullptr);
    return open;
  }

  // The App the window would start with, in a working folder holding drive roots.
  void start(const std::vector<fs::path>& drives,
             const std::vector<std::string>& songs = kTwoFolders) {
    for (const fs::path& drive : drives) {
      make_headphones(temp_, drive, songs);
    }
    {
      WorkingDirectory in(temp_.path());
      app_ = create_app();
    }
    settle();
  }

  void frame() {
    WorkingDirectory in(temp_.path());
    harness_.frame([&] { update(app_); });
  }
  void settle() {
    WorkingDirectory in(temp_.path());
    harness_.settle([&] { update(app_); });
  }
  // Activates a widget as the keyboard does; its work runs in that frame.
  void activate(ImGuiID id) {
    WorkingDirectory in(temp_.path());
    harness_.activate(id, [&] { update(app_); });
  }

  static ImGuiWindow* central() { return ImGuiHarness::window(kCentralPanelName); }
  static ImGuiWindow* footer() { return ImGuiHarness::window(kFooterPanelName); }
  static ImGuiWindow* backups_list() {
    return ImGuiHarness::child_window(central(), kBackupsAreaName);
  }
  static ImGuiID central_id(const char* label) { return central()->GetID(label); }

  fs::path drive(const char* name) const { return temp_.path() / name; }

  const Plan& plan() const { return std::get<Plan>(*app_.plan); }

  TempDir temp_;
  ImGuiHarness harness_;
  App app_;
};

// --- Start -------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  std::vector<fs::path> drives;
  std::size_t candidates;
  std::optional<const char*> opened;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartStates : public FrameTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartStates, FirstScanFillsTheStateAndOpensTheFirstDriveFound) {
  const StartCase& c = GetParam();
  start(c.drives);
  EXPECT_EQ(app_.candidates.size(), c.candidates);
  EXPECT_TRUE(app_.status.empty());
  EXPECT_FALSE(app_.show_about);
  if (!c.opened) {
    EXPECT_FALSE(app_.headphones);
    EXPECT_FALSE(app_.plan);
    EXPECT_TRUE(app_.backups.empty());
    return;
  }
  ASSERT_TRUE(app_.headphones);
  EXPECT_EQ(*app_.headphones, fs::path(*c.opened));
  ASSERT_TRUE(app_.plan && std::holds_alternative<Plan>(*app_.plan));
  EXPECT_EQ(plan().playlists.size(), 2u);
  // The footer sits at the bottom across the width and the central panel takes the rest.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  EXPECT_EQ(footer()->Pos.y + footer()->Size.y, display.y);
  EXPECT_EQ(footer()->Size.x, display.x);
  EXPECT_EQ(central()->Pos.y, 0.0f);
  EXPECT_EQ(central()->Size.y, footer()->Pos.y);
}

INSTANTIATE_TEST_SUITE_P(Drives, StartStates,
                         ::testing::Values(StartCase{"none", {}, 0, std::nullopt},
                                           StartCase{"one", {"H:\\"}, 1, "H:\\"},
                                           StartCase{"two", {"E:\\", "H:\\"}, 2, "E:\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, IdleFramesDrawTheSameSoTheWindowCanStopDrawing) {
  start({"H:\\"});
  frame();
  const std::uint64_t first = draw_fingerprint(*ImGui::GetDrawData());
  frame();
  EXPECT_EQ(draw_fingerprint(*ImGui::GetDrawData()), first);
  // Hovering a button changes what is drawn, so that frame is not skipped.
  const ImRect create = *harness_.find_item(central_id(kCreateButtonText), [&] { update(app_); });
  harness_.move_mouse(create.GetCenter().x, create.GetCenter().y);
  frame();
  EXPECT_NE(draw_fingerprint(*ImGui::GetDrawData()), first);
}

// --- Settling ----------------------------------------------------------------------------

// A still pointer: the press and the release of a click arrive in one wake-up, so the
// window draws the press frame, takes the release, and draws on by its settling rule. The
// toolkit hides a new popup in the frame that opens it, which draws the same as the press
// frame; the rule must go on until the popup is drawn.
TEST_F(FrameTest, ClickOnTheComboBoxWithAStillPointerDrawsItsPopupBeforeTheWindowWaits) {
  start({"E:\\", "H:\\"});
  const auto body = [&] { update(app_); };
  const auto combo = harness_.find_item(central_id(kHeadphonesComboId), body);
  ASSERT_TRUE(combo);
  WorkingDirectory in(temp_.path());
  harness_.move_mouse(combo->GetCenter().x, combo->GetCenter().y);
  harness_.settle(body);
  harness_.press();
  const int frames = harness_.settle(body, kMaxFramesPerWake, [&] { harness_.release(); });
  EXPECT_LT(frames, kMaxFramesPerWake);  // it settled, not just stopped
  ImGuiWindow* popup = ImGuiHarness::combo_popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->Hidden);
  // The last frame drawn, the one left on screen, holds the popup and its two entries.
  const ImDrawData& drawn = *ImGui::GetDrawData();
  bool popup_drawn = false;
  for (int i = 0; i < drawn.CmdListsCount; ++i) {
    popup_drawn = popup_drawn || drawn.CmdLists[i] == popup->DrawList;
  }
  EXPECT_TRUE(popup_drawn);
  EXPECT_GE(popup->ContentSize.y, 2 * ImGui::GetTextLineHeight());
  // Its background, the first thing it draws, hides what lies under it.
  ASSERT_GT(popup->DrawList->VtxBuffer.Size, 0);
  EXPECT_EQ(popup->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT, 0xFFu);
}

TEST_F(FrameTest, AnIdleWindowSettlesInTwoFrames) {
  start({"H:\\"});
  EXPECT_EQ(harness_.settle([&] { update(app_); }), 2);
}

// --- Create playlists --------------------------------------------------------------------

TEST_F(FrameTest, CreatePlaylistsClickWritesTheFilesAndListsTheNewBackupInTheSameFrame) {
  start({"H:\\"});
  EXPECT_TRUE(app_.backups.empty());
  const auto create = harness_.find_item(central_id(kCreateButtonText), [&] { update(app_); });
  ASSERT_TRUE(create);

  WorkingDirectory in(temp_.path());
  const auto body = [&] { update(app_); };
  harness_.move_mouse(create->GetCenter().x, create->GetCenter().y);
  harness_.frame(body);
  harness_.press();
  harness_.frame(body);
  harness_.release();
  harness_.frame(body);  // the click: the work runs in this frame

  ASSERT_EQ(app_.backups.size(), 1u);
  const std::string backup = app_.backups[0];
  EXPECT_EQ(app_.status, created_status(backup));
  // The backups section below the button already drew the new row in that frame.
  ASSERT_NE(backups_list(), nullptr);
  EXPECT_EQ(backups_list()->LastFrameActive, ImGui::GetFrameCount());

  const fs::path system = drive("H:\\") / "SYSTEM";
  EXPECT_TRUE(fs::is_regular_file(system / "Rock.temp"));
  EXPECT_TRUE(fs::is_regular_file(system / "Jazz.temp"));
  EXPECT_THAT(read_whole_file(system / "PL.TXT"), HasSubstr(R"("playListName":"Rock.lst")"));
  EXPECT_TRUE(fs::is_directory(drive("H:\\") / "PLAYLIST_BACKUPS" / backup));
}

TEST_F(FrameTest, CreateThatFailsAfterItsBackupReportsTheErrorAndListsTheBackup) {
  start({"H:\\"});
  // A folder where a playlist file must go cannot be written, not even by root.
  temp_.make_dir("H:\\/SYSTEM/Rock.temp");
  activate(central_id(kCreateButtonText));
  EXPECT_THAT(app_.status, StartsWith(failed_status("")));
  EXPECT_THAT(app_.status, HasSubstr("Rock.temp"));
  EXPECT_EQ(app_.backups.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Plan>(*app_.plan));
}

TEST_F(FrameTest, PlanErrorShowsNoCreateButton) {
  temp_.write("H:\\/MUSIC/Rock/a.mp3", "x");
  temp_.write("H:\\/SYSTEM/allsong.lst",
              all_songs_json(hex_count(2), 2));  // index and MUSIC disagree
  start({});
  ASSERT_TRUE(app_.plan && std::holds_alternative<FileError>(*app_.plan));
  activate(central_id(kCreateButtonText));
  frame();
  EXPECT_TRUE(app_.status.empty());
  EXPECT_FALSE(fs::exists(drive("H:\\") / "PLAYLIST_BACKUPS"));
}

// --- Restore -----------------------------------------------------------------------------

struct RestoreCase {
  const char* name;
  MusicSinceBackup music;  // the index is changed after the backup when it is Changed
  friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
};

class RestoreTexts : public FrameTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTexts, RestoreSaysWhetherTheMusicChangedSinceTheBackup) {
  start({"H:\\"});
  activate(central_id(kCreateButtonText));
  ASSERT_EQ(app_.backups.size(), 1u);
  const std::string backup = app_.backups[0];
  const fs::path system = drive("H:\\") / "SYSTEM";
  if (GetParam().music == MusicSinceBackup::Changed) {
    temp_.write("H:\\/SYSTEM/allsong.lst", all_songs_json(hex_count(3), 3) + " ");
  }
  frame();

  activate(restore_button_id(backups_list(), backup));
  EXPECT_EQ(app_.status, restored_status(backup, GetParam().music));
  // The safety backup made by the restore is listed, newest first.
  EXPECT_EQ(app_.backups.size(), 2u);
  EXPECT_EQ(app_.backups.back(), backup);
  // The backup was taken before the playlist files were written, so they are gone again.
  EXPECT_FALSE(fs::exists(system / "Rock.temp"));
  EXPECT_FALSE(fs::exists(system / "Jazz.temp"));
}

INSTANTIATE_TEST_SUITE_P(MusicChanged, RestoreTexts,
                         ::testing::Values(RestoreCase{"same_index", MusicSinceBackup::Same},
                                           RestoreCase{"changed_index", MusicSinceBackup::Changed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, EachRowRestoresItsOwnBackup) {
  make_headphones(temp_, "H:\\", kTwoFolders);
  temp_.write("H:\\/PLAYLIST_BACKUPS/2024-01-01T00-00-00Z/PL.TXT", "[\"old\"]");
  temp_.write("H:\\/PLAYLIST_BACKUPS/2025-01-01T00-00-00Z/PL.TXT", "[\"new\"]");
  start({});
  ASSERT_THAT(app_.backups, ElementsAre("2025-01-01T00-00-00Z", "2024-01-01T00-00-00Z"));
  activate(restore_button_id(backups_list(), "2024-01-01T00-00-00Z"));
  // The backup holds no song index, so it cannot match the one on the headphones.
  EXPECT_EQ(app_.status, restored_status("2024-01-01T00-00-00Z", MusicSinceBackup::Changed));
  EXPECT_EQ(read_whole_file(drive("H:\\") / "SYSTEM/PL.TXT"), "[\"old\"]");
}

TEST_F(FrameTest, RestoreOfVanishedHeadphonesReportsTheErrorAndEmptiesTheList) {
  make_headphones(temp_, "H:\\", kTwoFolders);
  temp_.write("H:\\/PLAYLIST_BACKUPS/2024-01-01T00-00-00Z/PL.TXT", "[]");
  start({});
  frame();
  const ImGuiID restore = restore_button_id(backups_list(), "2024-01-01T00-00-00Z");
  fs::remove_all(drive("H:\\"));
  activate(restore);
  EXPECT_THAT(app_.status, StartsWith(failed_status("")));
  EXPECT_TRUE(app_.backups.empty());
}

// --- Double clicks ------------------------------------------------------------------------

class DoubleClicks : public FrameTest {
 protected:
  void SetUp() override {
    make_headphones(temp_, "H:\\", kTwoFolders);
    const std::string index = read_whole_file(drive("H:\\") / "SYSTEM/allsong.lst");
    for (const char* backup : {"2024-01-01T00-00-00Z", "2025-01-01T00-00-00Z"}) {
      temp_.write(std::string("H:\\/PLAYLIST_BACKUPS/") + backup + "/allsong.lst", index);
      temp_.write(std::string("H:\\/PLAYLIST_BACKUPS/") + backup + "/PL.TXT", "[]");
    }
    start({});
  }

  static std::string restored(const std::string& backup) {
    return restored_status(backup, MusicSinceBackup::Same);
  }

  // A click with a still pointer as the window takes it: the press wakes it, the release
  // comes in while it draws, and it draws on until settled.
  void click_at(ImVec2 at) {
    WorkingDirectory in(temp_.path());
    const auto body = [&] { update(app_); };
    harness_.move_mouse(at.x, at.y);
    harness_.press();
    harness_.settle(body, kMaxFramesPerWake, [&] { harness_.release(); });
  }

  // Two clicks at one point, the second within the toolkit's double-click time.
  void double_click(ImVec2 at) {
    const double first = ImGui::GetTime();
    click_at(at);
    EXPECT_LT(ImGui::GetTime() - first, ImGui::GetIO().MouseDoubleClickTime);
    click_at(at);
  }

  // Lets the double-click time pass without input.
  void wait_long() {
    WorkingDirectory in(temp_.path());
    ImGui::GetIO().DeltaTime = 1.0f;
    harness_.frame([&] { update(app_); });
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    harness_.settle([&] { update(app_); });
  }

  ImRect item(ImGuiID id) {
    WorkingDirectory in(temp_.path());
    const auto found = harness_.find_item(id, [&] { update(app_); });
    EXPECT_TRUE(found);
    return found.value_or(ImRect());
  }

  std::size_t backups_on_disk() const {
    const fs::path folder = temp_.path() / "H:\\" / "PLAYLIST_BACKUPS";
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  std::vector<std::string> open_sections() {
    return open_sections_during([&] { frame(); });
  }
};

struct RestoreRowCase {
  const char* name;
  int row;
  const char* backup;
  bool status_shown;  // a status line from before, so only the list moves
  friend void PrintTo(const RestoreRowCase& c, std::ostream* os) { *os << c.name; }
};

class DoubleClickRestore : public DoubleClicks,
                           public ::testing::WithParamInterface<RestoreRowCase> {};

TEST_P(DoubleClickRestore, RestoresOnceTheBackupUnderTheFirstClick) {
  ASSERT_EQ(backups_on_disk(), 2u);
  if (GetParam().status_shown) {
    app_.status = "Restored playlists from an earlier backup.";
    settle();
  }
  const ImRect restore = item(restore_button_id(backups_list(), GetParam().backup));
  double_click(restore.GetCenter());
  EXPECT_EQ(backups_on_disk(), 3u);  // one safety backup
  EXPECT_EQ(app_.status, restored(GetParam().backup));
  EXPECT_EQ(app_.backups.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DoubleClickRestore,
    ::testing::Values(RestoreRowCase{"newest", 0, "2025-01-01T00-00-00Z", false},
                      RestoreRowCase{"older", 1, "2024-01-01T00-00-00Z", false},
                      RestoreRowCase{"newest_under_a_status", 0, "2025-01-01T00-00-00Z", true},
                      RestoreRowCase{"older_under_a_status", 1, "2024-01-01T00-00-00Z", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each further press of the run lands on a row the safety backup moved there; none acts.
TEST_P(DoubleClickRestore, ATripleClickRestoresOnceTheBackupUnderTheFirstClick) {
  const ImRect restore = item(restore_button_id(backups_list(), GetParam().backup));
  const double first = ImGui::GetTime();
  for (int click = 0; click < 3; ++click) {
    click_at(restore.GetCenter());
  }
  EXPECT_LT(ImGui::GetTime() - first, 3 * ImGui::GetIO().MouseDoubleClickTime);
  EXPECT_EQ(backups_on_disk(), 3u);
  EXPECT_EQ(app_.status, restored(GetParam().backup));
}

// Under a status line from an earlier create, so the button stays put under the pointer.
TEST_F(DoubleClicks, ATripleClickOnCreatePlaylistsCreatesOnce) {
  app_.status = created_status("2025-01-01T00-00-00Z");
  settle();
  const ImRect create = item(central_id(kCreateButtonText));
  for (int click = 0; click < 3; ++click) {
    click_at(create.GetCenter());
  }
  EXPECT_EQ(backups_on_disk(), 3u);
}

TEST_F(DoubleClicks, DoubleClickOnCreatePlaylistsCreatesOnceAndTouchesNothingElse) {
  const ImRect create = item(central_id(kCreateButtonText));
  double_click(create.GetCenter());
  EXPECT_EQ(backups_on_disk(), 3u);
  ASSERT_EQ(app_.backups.size(), 3u);
  EXPECT_EQ(app_.status, created_status(app_.backups[0]));
  EXPECT_THAT(open_sections(), ::testing::IsEmpty());
  EXPECT_EQ(ImGuiHarness::combo_popup(), nullptr);
}

// Under a status line from an earlier Create, the new one takes its place and the button stays
// put: the second press still must not create again.
TEST_F(DoubleClicks, DoubleClickOnCreatePlaylistsThatStaysPutCreatesOnce) {
  app_.status = created_status("2025-01-01T00-00-00Z");
  settle();
  const ImRect create = item(central_id(kCreateButtonText));
  double_click(create.GetCenter());
  EXPECT_EQ(backups_on_disk(), 3u);
  ASSERT_EQ(app_.backups.size(), 3u);
  EXPECT_EQ(app_.status, created_status(app_.backups[0]));
}

TEST_F(DoubleClicks, TwoClicksFurtherApartThanADoubleClickBothAct) {
  const auto newest = [&] { return restore_button_id(backups_list(), app_.backups[0]); };
  click_at(item(newest()).GetCenter());
  wait_long();
  // Aimed anew at the top row: the first click's safety backup and status line moved it.
  click_at(item(newest()).GetCenter());
  EXPECT_EQ(backups_on_disk(), 4u);
  // The second restored the safety backup the first one made, which was under the pointer.
  EXPECT_EQ(app_.status, restored(app_.backups[1]));
}

TEST_F(DoubleClicks, DoubleClickOnAHeadphonesEntryOpensThemAndTheSecondPressDoesNothing) {
  make_headphones(temp_, "K:\\", kTwoFolders);
  activate(central_id(kRefreshButtonText));
  ASSERT_EQ(app_.candidates.size(), 2u);
  const ImRect combo = item(central_id(kHeadphonesComboId));
  click_at(combo.GetCenter());
  ImGuiWindow* popup = ImGuiHarness::combo_popup();
  ASSERT_NE(popup, nullptr);
  const ImRect entry = item(row_button_id(popup, 1, ""));
  double_click(entry.GetCenter());
  EXPECT_EQ(*app_.headphones, fs::path("K:\\"));
  EXPECT_EQ(ImGuiHarness::combo_popup(), nullptr);
  EXPECT_THAT(open_sections(), ::testing::IsEmpty());
  EXPECT_EQ(backups_on_disk(), 2u);
}

// --- Picker row --------------------------------------------------------------------------

TEST_F(FrameTest, PickingAnEntryOfTheComboBoxOpensThatFolder) {
  start({"E:\\", "H:\\"});
  ASSERT_EQ(*app_.headphones, fs::path("E:\\"));
  app_.status = "an old message";
  activate(central_id(kHeadphonesComboId));
  frame();
  ImGuiWindow* popup = ImGuiHarness::combo_popup();
  ASSERT_NE(popup, nullptr);
  activate(row_button_id(popup, 1, ""));
  EXPECT_EQ(*app_.headphones, fs::path("H:\\"));
  EXPECT_TRUE(app_.status.empty());  // opening clears it
  frame();
  EXPECT_EQ(ImGuiHarness::combo_popup(), nullptr);
}

TEST_F(FrameTest, RefreshFindsHeadphonesConnectedAfterStartAndOpensThem) {
  start({});
  ASSERT_FALSE(app_.headphones);
  make_headphones(temp_, "K:\\", kTwoFolders);
  activate(central_id(kRefreshButtonText));
  EXPECT_THAT(app_.candidates, ElementsAre(fs::path("K:\\")));
  ASSERT_TRUE(app_.headphones);
  EXPECT_EQ(*app_.headphones, fs::path("K:\\"));
}

TEST_F(FrameTest, RefreshKeepsOpenHeadphonesThatTheScanNoLongerFinds) {
  start({"H:\\"});
  fs::remove_all(drive("H:\\"));
  activate(central_id(kRefreshButtonText));
  EXPECT_TRUE(app_.candidates.empty());
  EXPECT_EQ(*app_.headphones, fs::path("H:\\"));
}

enum class StatusAfter { Kept, Cleared, NotHeadphones };

struct BrowseCase {
  const char* name;
  std::optional<const char*> picked;  // in the temp folder; nothing: the dialog was cancelled
  std::optional<const char*> opened;  // in the temp folder; nothing: H:\ stays open
  StatusAfter status;
  friend void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }
};

class BrowseResults : public FrameTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseResults, BrowseOpensThePickedFolderOrLeavesEverything) {
  const BrowseCase& c = GetParam();
  make_headphones(temp_, "elsewhere/SUUNTO", kTwoFolders);
  temp_.make_dir("elsewhere/empty");
  start({"H:\\"});
  const std::vector<std::string> ids_before = {plan().playlists[0].playlist_id};
  app_.status = "an old message";
  std::optional<fs::path> picked;
  if (c.picked) {
    picked = temp_.path() / *c.picked;
  }
  set_folder_picker([&] { return picked; });
  activate(central_id(kBrowseButtonText));

  EXPECT_EQ(*app_.headphones, c.opened ? temp_.path() / *c.opened : fs::path("H:\\"));
  // The combo box shows it from the next frame on; the scan's list is left alone.
  EXPECT_THAT(app_.candidates, ElementsAre(fs::path("H:\\")));
  switch (c.status) {
    case StatusAfter::Kept:
      EXPECT_EQ(app_.status, "an old message");
      break;
    case StatusAfter::Cleared:
      EXPECT_EQ(app_.status, "");
      break;
    case StatusAfter::NotHeadphones:
      EXPECT_EQ(app_.status, (temp_.path() / *c.picked).string() +
                                 " doesn't look like Suunto headphones: it needs a MUSIC folder "
                                 "and a SYSTEM/allsong.lst file.");
      EXPECT_EQ(plan().playlists[0].playlist_id, ids_before[0]);  // the plan stays
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Picks, BrowseResults,
                         ::testing::Values(BrowseCase{"cancelled", std::nullopt, std::nullopt,
                                                      StatusAfter::Kept},
                                           BrowseCase{"headphones", "elsewhere/SUUNTO",
                                                      "elsewhere/SUUNTO", StatusAfter::Cleared},
                                           BrowseCase{"not_headphones", "elsewhere/empty",
                                                      std::nullopt, StatusAfter::NotHeadphones}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReopenCase {
  const char* name;
  int entry;  // of the combo box: 0 is the open drive, 1 the other one
  friend void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }
};

class ReopenScroll : public FrameTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenScroll, ANewPlanStartsAtTheTopOfTheList) {
  std::vector<std::string> songs;
  for (int folder = 0; folder < 60; ++folder) {
    songs.push_back("Folder " + std::to_string(100 + folder) + "/song.mp3");
  }
  start({"H:\\", "K:\\"}, songs);
  ASSERT_EQ(*app_.headphones, fs::path("H:\\"));
  char name[128];
  std::snprintf(name, sizeof name, "%s/%08X", central()->Name, central_id(kPlanAreaName));
  ImGuiWindow* plan_area = ImGuiHarness::window(name);
  ASSERT_NE(plan_area, nullptr);
  // The wheel over the list scrolls it down.
  harness_.move_mouse(plan_area->Rect().GetCenter().x, plan_area->Rect().GetCenter().y);
  ImGui::GetIO().MouseWheel = -30.0f;
  frame();
  ImGui::GetIO().MouseWheel = 0.0f;
  settle();
  ASSERT_GT(plan_area->Scroll.y, 0.0f);

  activate(central_id(kHeadphonesComboId));
  frame();
  ImGuiWindow* popup = ImGuiHarness::combo_popup();
  ASSERT_NE(popup, nullptr);
  activate(row_button_id(popup, GetParam().entry, ""));
  settle();
  EXPECT_EQ(plan_area->Scroll.y, 0.0f);
  EXPECT_EQ(ImGuiHarness::window(name), plan_area);
}

INSTANTIATE_TEST_SUITE_P(Plans, ReopenScroll,
                         ::testing::Values(ReopenCase{"same_headphones_again", 0},
                                           ReopenCase{"other_headphones", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Footer and About --------------------------------------------------------------------

TEST_F(FrameTest, AboutButtonOpensTheWindowInTheSameFrameAndItsCloseControlClosesIt) {
  start({});
  const ImGuiID about_button = footer()->GetID(kAboutButtonText);
  const auto button = harness_.find_item(about_button, [&] { update(app_); });
  ASSERT_TRUE(button);
  harness_.click(button->GetCenter(), [&] { update(app_); });
  EXPECT_TRUE(app_.show_about);
  ImGuiWindow* about = ImGuiHarness::window(kAboutWindowName);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->LastFrameActive, ImGui::GetFrameCount());
  EXPECT_EQ(about->Size.x, kAboutWidth);
  EXPECT_EQ(about->Size.y, kAboutHeight);

  activate(about_button);  // a second click leaves it open
  EXPECT_TRUE(app_.show_about);

  activate(about->GetID("#CLOSE"));
  EXPECT_FALSE(app_.show_about);
  frame();
  EXPECT_LT(about->LastFrameActive, ImGui::GetFrameCount());

  activate(about_button);
  EXPECT_TRUE(app_.show_about);
}

// --- Keyboard ----------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  ImGuiKey key;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeysTest : public FrameTest {
 protected:
  // A key as the window takes it: pressed and let go, each followed by a wake-up's frames.
  void type(ImGuiKey key) {
    WorkingDirectory in(temp_.path());
    const auto body = [&] { update(app_); };
    harness_.key_down(key);
    harness_.settle(body);
    harness_.key_up(key);
    harness_.settle(body);
  }
  static ImGuiID focused() { return GImGui->NavId; }
};

class PressKeys : public KeysTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PressKeys, TabReachesAboutAndLicensesAndTheKeyOpensTheAboutWindow) {
  start({"H:\\"});
  // No focus is shown at start: the first Tab shows it on the main panel's first control,
  // the next one moves on to the footer.
  type(ImGuiKey_Tab);
  EXPECT_EQ(focused(), central_id(kHeadphonesComboId));
  EXPECT_FALSE(GImGui->NavDisableHighlight);
  type(ImGuiKey_Tab);
  EXPECT_EQ(focused(), footer()->GetID(kAboutButtonText));
  EXPECT_FALSE(app_.show_about);
  type(GetParam().key);
  EXPECT_TRUE(app_.show_about);
  ASSERT_NE(ImGuiHarness::window(kAboutWindowName), nullptr);
  EXPECT_EQ(ImGuiHarness::window(kAboutWindowName)->LastFrameActive, ImGui::GetFrameCount());
  // The new window has the focus; Tab goes round the areas, from it to the central panel's
  // first widget, and Shift+Tab back.
  type(ImGuiKey_Tab);
  EXPECT_EQ(focused(), central_id(kHeadphonesComboId));
  ImGui::GetIO().KeyShift = true;
  type(ImGuiKey_Tab);
  ImGui::GetIO().KeyShift = false;
  EXPECT_EQ(GImGui->NavWindow, ImGuiHarness::window(kAboutWindowName));
}

TEST_P(PressKeys, EveryControlOfTheCentralPanelIsReachedByArrowsAndPressedByTheKey) {
  start({"H:\\"});
  const ImGuiKey key = GetParam().key;
  type(ImGuiKey_Tab);
  ASSERT_EQ(focused(), central_id(kHeadphonesComboId));
  type(ImGuiKey_RightArrow);
  EXPECT_EQ(focused(), central_id(kRefreshButtonText));
  type(ImGuiKey_RightArrow);
  EXPECT_EQ(focused(), central_id(kBrowseButtonText));
  type(ImGuiKey_LeftArrow);
  type(ImGuiKey_LeftArrow);
  type(key);
  EXPECT_NE(ImGuiHarness::combo_popup(), nullptr);
  type(ImGuiKey_Escape);
  EXPECT_EQ(ImGuiHarness::combo_popup(), nullptr);

  // Into the plan list: its first section opens, and its order choice opens its list.
  // A scroll area named by an id is named "<parent>/<id in hex>".
  char plan_area_name[128];
  std::snprintf(plan_area_name, sizeof plan_area_name, "%s/%08X", central()->Name,
                central_id(kPlanAreaName));
  ImGuiWindow* plan_area = ImGuiHarness::window(plan_area_name);
  ASSERT_NE(plan_area, nullptr);
  type(ImGuiKey_DownArrow);
  type(key);
  EXPECT_EQ(GImGui->NavWindow, plan_area);
  const std::vector<std::string> orders_shown = open_sections_during([&] {
    type(key);
    frame();
  });
  EXPECT_THAT(orders_shown, ::testing::Contains(plan().playlists[0].folder));
  type(ImGuiKey_DownArrow);
  type(key);
  EXPECT_NE(ImGuiHarness::combo_popup(), nullptr);
  type(ImGuiKey_Escape);
  type(ImGuiKey_Escape);  // back out of the plan list
  EXPECT_EQ(GImGui->NavWindow, central());

  // "Create playlists", then a backup's "Restore".
  type(ImGuiKey_DownArrow);
  EXPECT_EQ(focused(), central_id(kCreateButtonText));
  type(key);
  ASSERT_EQ(app_.backups.size(), 1u);
  type(ImGuiKey_DownArrow);
  type(key);
  EXPECT_EQ(GImGui->NavWindow, backups_list());
  type(key);
  EXPECT_EQ(app_.status, restored_status(app_.backups[1], MusicSinceBackup::Same));
}

TEST_P(PressKeys, DownFromAnOrderBoxShowsTheFocusOnTheNextSection) {
  start({"H:\\"});
  const ImGuiKey key = GetParam().key;
  type(ImGuiKey_Tab);
  type(ImGuiKey_DownArrow);
  type(key);  // into the plan list
  type(key);  // the first section opens
  type(ImGuiKey_DownArrow);
  ImGuiWindow* plan_area = GImGui->NavWindow;
  ASSERT_NE(plan_area, nullptr);
  ASSERT_EQ(open_sections_during([&] { frame(); }),
            std::vector<std::string>{plan().playlists[0].folder});
  // Where the second section's header is, and its id.
  const std::string next = plan().playlists[1].folder;
  ImGuiID header = 0;
  ImRect header_rect;
  const PlanListLayoutObserver observer = [&](std::string_view folder, PlanListItem kind,
                                              std::size_t, ImVec2 min, ImVec2 max) {
    if (kind == PlanListItem::SectionHeader && folder == next) {
      header = ImGui::GetItemID();
      header_rect = ImRect(min, max);
    }
  };
  observe_plan_list_layout(&observer);
  frame();
  observe_plan_list_layout(nullptr);
  ASSERT_NE(header, 0u);

  type(ImGuiKey_DownArrow);  // from the order box, past the first section's songs
  EXPECT_EQ(focused(), header);
  EXPECT_FALSE(GImGui->NavDisableHighlight);
  // The focus frame is painted around that header.
  const ImU32 highlight = ImGui::GetColorU32(ImGuiCol_NavHighlight);
  ImRect around(header_rect);
  around.Expand(4.0f);
  int painted = 0;
  for (const ImDrawVert& vertex : plan_area->DrawList->VtxBuffer) {
    painted += vertex.col == highlight && around.Contains(vertex.pos) ? 1 : 0;
  }
  EXPECT_GT(painted, 0) << "no focus frame around the next section's header";
}

INSTANTIATE_TEST_SUITE_P(ActivationKeys, PressKeys,
                         ::testing::Values(KeyCase{"space", ImGuiKey_Space},
                                           KeyCase{"enter", ImGuiKey_Enter}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FirstTabCase {
  const char* name;
  bool about_clicked;  // the About window was opened with the mouse first
  bool shift;
  const char* window;  // that the first Tab shows the focus in
  friend void PrintTo(const FirstTabCase& c, std::ostream* os) { *os << c.name; }
};

class FirstTab : public KeysTest, public ::testing::WithParamInterface<FirstTabCase> {};

TEST_P(FirstTab, ShowsTheFocusInTheWindowThatHoldsIt) {
  const FirstTabCase& c = GetParam();
  start({"H:\\"});
  if (c.about_clicked) {
    const auto body = [&] { update(app_); };
    const auto button = harness_.find_item(footer()->GetID(kAboutButtonText), body);
    ASSERT_TRUE(button);
    harness_.click(button->GetCenter(), body);
    settle();
    ASSERT_TRUE(app_.show_about);
  }
  ASSERT_TRUE(GImGui->NavDisableHighlight) << "a focus is shown before the first Tab";
  ImGui::GetIO().KeyShift = c.shift;
  type(ImGuiKey_Tab);
  ImGui::GetIO().KeyShift = false;
  ASSERT_NE(GImGui->NavWindow, nullptr);
  EXPECT_EQ(GImGui->NavWindow->RootWindow, ImGuiHarness::window(c.window));
  EXPECT_NE(focused(), 0u);
  EXPECT_FALSE(GImGui->NavDisableHighlight);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstTab,
    ::testing::Values(FirstTabCase{"tab_at_start", false, false, kCentralPanelName},
                      FirstTabCase{"shift_tab_at_start", false, true, kCentralPanelName},
                      FirstTabCase{"tab_after_opening_about", true, false, kAboutWindowName}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Held keys and the focus on a backup ----------------------------------------------

class HeldKeys : public DoubleClicks {
 protected:
  // The keyboard focus on a widget of a window drawn in the last frame, as the arrow keys
  // leave it.
  static void focus(ImGuiWindow* window, ImGuiID id) {
    ImGui::FocusWindow(window);
    ImGui::SetFocusID(id, window);
    GImGui->NavDisableHighlight = false;
    GImGui->NavDisableMouseHover = true;
  }
  // A key held down for `seconds`, the window drawing a frame every tenth of a second (as
  // the keyboard's own repeats wake it), then let go.
  void hold(ImGuiKey key, float seconds) {
    WorkingDirectory in(temp_.path());
    const auto body = [&] { update(app_); };
    harness_.key_down(key);
    ImGui::GetIO().DeltaTime = 0.1f;
    for (float held = 0.0f; held < seconds; held += 0.1f) {
      harness_.frame(body);
    }
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    harness_.key_up(key);
    harness_.settle(body);
  }
  void type(ImGuiKey key) { hold(key, 0.1f); }
};

struct HeldKeyCase {
  const char* name;
  ImGuiKey key;
  bool restore;  // the older backup's "Restore"; else "Create playlists"
  friend void PrintTo(const HeldKeyCase& c, std::ostream* os) { *os << c.name; }
};

class HeldKeyPresses : public HeldKeys, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldKeyPresses, AKeyHeldOnAControlPressesItOnce) {
  const HeldKeyCase& c = GetParam();
  if (c.restore) {
    focus(backups_list(), restore_button_id(backups_list(), "2024-01-01T00-00-00Z"));
  } else {
    focus(central(), central_id(kCreateButtonText));
  }
  hold(c.key, 1.2f);
  EXPECT_EQ(backups_on_disk(), 3u);
  if (c.restore) {
    EXPECT_EQ(app_.status, restored("2024-01-01T00-00-00Z"));
  } else {
    EXPECT_EQ(app_.status, created_status(app_.backups[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldKeyPresses,
    ::testing::Values(HeldKeyCase{"enter_on_restore", ImGuiKey_Enter, true},
                      HeldKeyCase{"keypad_enter_on_restore", ImGuiKey_KeyPadEnter, true},
                      HeldKeyCase{"space_on_restore", ImGuiKey_Space, true},
                      HeldKeyCase{"enter_on_create", ImGuiKey_Enter, false},
                      HeldKeyCase{"keypad_enter_on_create", ImGuiKey_KeyPadEnter, false},
                      HeldKeyCase{"space_on_create", ImGuiKey_Space, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The safety backup tops the list and moves every row down; the focus stays on the button of
// the backup it was on, so the next press restores that backup again, not its new neighbour.
TEST_F(HeldKeys, TheFocusStaysOnTheSameBackupWhenARestoreMovesItDown) {
  const std::string older = "2024-01-01T00-00-00Z";
  focus(backups_list(), restore_button_id(backups_list(), older));
  type(ImGuiKey_Enter);
  ASSERT_EQ(app_.status, restored(older));
  ASSERT_EQ(app_.backups.size(), 3u);
  ASSERT_EQ(app_.backups[2], older);
  EXPECT_EQ(GImGui->NavId, restore_button_id(backups_list(), older));
  app_.status.clear();
  type(ImGuiKey_Enter);
  EXPECT_EQ(app_.status, restored(older));
  EXPECT_EQ(backups_on_disk(), 4u);
}

// Names that read the same (bytes that are not text, shown alike) still get a row and a
// button each, told apart by their place among themselves.
TEST_F(FrameTest, BackupsThatReadTheSameHaveAButtonEach) {
  make_headphones(temp_, "H:\\", kTwoFolders);
  temp_.write("H:\\/PLAYLIST_BACKUPS/b\xff/PL.TXT", "[]");
  temp_.write("H:\\/PLAYLIST_BACKUPS/b\xfe/PL.TXT", "[]");
  start({});
  ASSERT_EQ(app_.backups.size(), 2u);
  ASSERT_EQ(app_.backups[0], app_.backups[1]);
  const ImGuiID first = restore_button_id(backups_list(), app_.backups[0]);
  const int place = 1;
  const ImGuiID second = ImHashStr(
      kRestoreButtonText, 0,
      ImHashData(&place, sizeof place,
                 ImHashStr(app_.backups[1].data(), app_.backups[1].size(), backups_list()->ID)));
  WorkingDirectory in(temp_.path());
  const auto first_rect = harness_.find_item(first, [&] { update(app_); });
  const auto second_rect = harness_.find_item(second, [&] { update(app_); });
  ASSERT_TRUE(first_rect);
  ASSERT_TRUE(second_rect);
  EXPECT_LT(first_rect->Max.y, second_rect->Min.y);
}

struct AboutPlaceCase {
  const char* name;
  ImVec2 open_in;    // the main window's size when About is opened
  ImVec2 moved_to;   // where the user then drags About's title bar
  ImVec2 shrunk_to;  // the main window's size after
  friend void PrintTo(const AboutPlaceCase& c, std::ostream* os) { *os << c.name; }
};

class AboutPlace : public FrameTest, public ::testing::WithParamInterface<AboutPlaceCase> {};

TEST_P(AboutPlace, AboutStaysInsideTheMainWindowAndItsCloseButtonCanBeClicked) {
  const AboutPlaceCase& c = GetParam();
  ImGui::GetIO().DisplaySize = c.open_in;
  start({});
  const auto body = [&] { update(app_); };
  const auto button = harness_.find_item(footer()->GetID(kAboutButtonText), body);
  ASSERT_TRUE(button);
  harness_.click(button->GetCenter(), body);
  settle();
  ImGuiWindow* about = ImGuiHarness::window(kAboutWindowName);
  ASSERT_NE(about, nullptr);
  // A drag by the title bar, far enough to pass the toolkit's drag threshold.
  const ImVec2 grab(about->Pos.x + about->Size.x * 0.4f, about->Pos.y + 5.0f);
  harness_.move_mouse(grab.x, grab.y);
  frame();
  harness_.press();
  frame();
  for (int step = 1; step <= 4; ++step) {
    harness_.move_mouse(grab.x + (c.moved_to.x - grab.x) * step / 4,
                        grab.y + (c.moved_to.y - grab.y) * step / 4);
    frame();
  }
  harness_.release();
  settle();
  ImGui::GetIO().DisplaySize = c.shrunk_to;
  settle();

  const ImRect inside(ImVec2(0.0f, 0.0f), c.shrunk_to);
  EXPECT_TRUE(inside.Contains(about->Rect()))
      << about->Pos.x << "," << about->Pos.y << " " << about->Size.x << "x" << about->Size.y;
  const auto close = harness_.find_item(about->GetID("#CLOSE"), body);
  ASSERT_TRUE(close);
  harness_.click(close->GetCenter(), body);
  EXPECT_FALSE(app_.show_about);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AboutPlace,
    ::testing::Values(AboutPlaceCase{"shrunk_below_its_size", {640, 720}, {80, 70}, {360, 300}},
                      AboutPlaceCase{
                          "dragged_to_the_corner_then_shrunk", {640, 720}, {630, 700}, {560, 600}},
                      AboutPlaceCase{"opened_in_a_small_window", {300, 280}, {20, 20}, {300, 280}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FooterLayout, NarrowWindowWrapsTheFooterRowInsteadOfRunningPastTheEdge) {
  App app;
  float heights[2] = {};
  const float widths[2] = {640.0f, 300.0f};
  for (int i = 0; i < 2; ++i) {
    ImGuiHarness harness(widths[i], 720.0f);
    harness.settle([&] { update(app); });
    ImGuiWindow* footer = ImGuiHarness::window(kFooterPanelName);
    heights[i] = footer->Size.y;
    const auto button = harness.find_item(footer->GetID(kAboutButtonText), [&] { update(app); });
    ASSERT_TRUE(button);
    EXPECT_LE(button->Max.x, widths[i]);
    EXPECT_EQ(ImGuiHarness::window(kCentralPanelName)->Size.y, 720.0f - footer->Size.y);
  }
  EXPECT_GT(heights[1], heights[0]);
}

}  // namespace
}  // namespace velmora
