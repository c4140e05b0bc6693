// What the central panel says for each state of App, read back from the glyphs that one frame
// of the whole window paints, against headphones folders on disk.
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/drawn_text.hpp"
#include "support/headphones_fixture.hpp"
#include "support/imgui_harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::all_songs_json;
using ::testing::Contains;
using testing::drawn_texts;
using testing::DrawnText;
using ::testing::ElementsAre;
using testing::find_text;
using testing::hex_count;
using testing::ImGuiHarness;
using testing::make_headphones;
using ::testing::Not;
using testing::TempDir;
using testing::texts_of;

// The panel shows this only when no scan found headphones and none are open. The Hint table checks
// all four combinations.
constexpr const char* kHint =
    "No headphones found. Connect them with the USB cable and press Refresh, or use Browse… to "
    "pick the drive.";
constexpr const char* kNoBackups =
    "No backups yet. One is made automatically every time you create playlists.";

// The words of a text, however it was wrapped into lines.
std::vector<std::string> words(const std::string& text) {
  // Reading with >> skips every run of whitespace, so "a b\nc" and "a\nb c" both give {a, b, c}. A
  // wrapped text therefore compares equal to the text it came from.
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string word; in >> word;) {
    found.push_back(word);
  }
  return found;
}

class CentralPanelTexts : public ::testing::Test {
 protected:
  // Settles the window on App as it is and gives what the central panel painted itself (its
  // scroll areas are windows of their own).
  std::vector<DrawnText> panel_texts() {
    // Runs the window's update on app_ through harness_.settle, then reads the draw list of the
    // window named kCentralPanelName.
    harness_.settle([&] { update(app_); });
    const ImGuiWindow* central = ImGuiHarness::window(kCentralPanelName);
    // The function returns a value, so a missing window records a failure with EXPECT and yields
    // an empty list rather than aborting.
    EXPECT_NE(central, nullptr);
    return central != nullptr ? drawn_texts(*central->DrawList) : std::vector<DrawnText>{};
  }
  std::vector<DrawnText> backups_area_texts() const {
    // The backups list is a child window of the panel with its own draw list, so its texts never
    // appear in panel_texts.
    ImGuiWindow* area =
        ImGuiHarness::child_window(ImGuiHarness::window(kCentralPanelName), kBackupsAreaName);
    return area != nullptr ? drawn_texts(*area->DrawList) : std::vector<DrawnText>{};
  }

  fs::path headphones(const std::vector<std::string>& songs,
                      const std::vector<std::string>& backups = {}) {
    // Every fixture folder is AQUA under temp_, so one test builds one set of headphones.
    return make_headphones(temp_, "AQUA", songs, backups);
  }

  static ImU32 text_colour() { return ImGui::GetColorU32(ImGuiCol_Text); }
  // Both colours are packed into ImU32 so they compare directly with DrawnText::colour.
  static ImU32 error_colour() { return ImGui::ColorConvertFloat4ToU32(text_styles().error_color); }

  TempDir temp_;
  // Wide enough that no text of the panel wraps.
  ImGuiHarness harness_{1600.0f, 900.0f};
  App app_;
};

// --- The count line ----------------------------------------------------------------------

struct CountCase {
  const char* name;
  std::vector<std::string> songs;
  const char* line;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class CountLine : public CentralPanelTexts, public ::testing::WithParamInterface<CountCase> {};

// The number counts folders, not songs: five songs in Rock, Jazz and Pop give 3, and no folders at
// all give 0.
TEST_P(CountLine, CountsThePlaylistsNotTheSongs) {
  open_headphones(app_, headphones(GetParam().songs));
  ASSERT_TRUE(app_.plan && std::holds_alternative<Plan>(*app_.plan));
  const std::vector<DrawnText> texts = panel_texts();
  const DrawnText* line = find_text(texts, GetParam().line);
  ASSERT_NE(line, nullptr) << ::testing::PrintToString(texts_of(texts));
  // The count line is drawn in the plain text colour and the body font.
  EXPECT_EQ(line->colour, text_colour());
  EXPECT_EQ(line->font, text_styles().body);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, CountLine,
    ::testing::Values(
        CountCase{"no_folders", {}, "0 playlists will be created, one per music folder:"},
        CountCase{"one_folder_of_two_songs",
                  {"Rock/a.mp3", "Rock/b.mp3"},
                  "1 playlists will be created, one per music folder:"},
        CountCase{"three_folders_of_five_songs",
                  {"Rock/a.mp3", "Rock/b.mp3", "Jazz/c.mp3", "Pop/d.mp3", "Pop/e.mp3"},
                  "3 playlists will be created, one per music folder:"},
        CountCase{"twelve_folders",
                  {"01/a.mp3", "02/a.mp3", "03/a.mp3", "04/a.mp3", "05/a.mp3", "06/a.mp3",
                   "07/a.mp3", "08/a.mp3", "09/a.mp3", "10/a.mp3", "11/a.mp3", "12/a.mp3"},
                  "12 playlists will be created, one per music folder:"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The hint ----------------------------------------------------------------------------

struct HintCase {
  const char* name;
  bool found;  // the last scan found the headphones
  bool open;   // they are open (Browse… opens a folder the scan did not find)
  bool hint;
  friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
};

class Hint : public CentralPanelTexts, public ::testing::WithParamInterface<HintCase> {};

TEST_P(Hint, ShowsOnlyWhenNothingWasFoundAndNothingIsOpen) {
  const fs::path root = headphones({"Rock/a.mp3"});
  // found only lists the root as a candidate and opens nothing. open opens it directly, even when
  // no scan found it.
  if (GetParam().found) {
    app_.candidates = {root};
  }
  if (GetParam().open) {
    open_headphones(app_, root);
    ASSERT_TRUE(app_.headphones);
  }
  const std::vector<DrawnText> texts = panel_texts();
  // Of the four rows, only none_found_none_open expects the hint.
  EXPECT_EQ(find_text(texts, kHint) != nullptr, GetParam().hint)
      << ::testing::PrintToString(texts_of(texts));
}

INSTANTIATE_TEST_SUITE_P(States, Hint,
                         ::testing::Values(HintCase{"none_found_none_open", false, false, true},
                                           HintCase{"found_none_open", true, false, false},
                                           HintCase{"none_found_one_browsed", false, true, false},
                                           HintCase{"found_and_open", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The backups section -----------------------------------------------------------------

TEST_F(CentralPanelTexts, NoBackupsTextStandsUnderTheHeadingInsteadOfTheList) {
  open_headphones(app_, headphones({"Rock/a.mp3"}));
  // No backups were made, so the panel takes its empty branch.
  ASSERT_TRUE(app_.backups.empty());
  const std::vector<DrawnText> texts = panel_texts();
  const DrawnText* heading = find_text(texts, "Backups");
  const DrawnText* none = find_text(texts, kNoBackups);
  ASSERT_NE(heading, nullptr) << ::testing::PrintToString(texts_of(texts));
  ASSERT_NE(none, nullptr) << ::testing::PrintToString(texts_of(texts));
  EXPECT_EQ(heading->font, text_styles().heading);
  // The "no backups" text starts below the heading's bottom edge, and the backups area draws
  // nothing at all.
  EXPECT_GT(none->rect.Min.y, heading->rect.Max.y);
  EXPECT_THAT(backups_area_texts(), ::testing::IsEmpty());
}

TEST_F(CentralPanelTexts, BackupsAreListedWithoutTheNoBackupsText) {
  open_headphones(app_,
                  headphones({"Rock/a.mp3"}, {"2024-01-01T00-00-00Z", "2025-01-01T00-00-00Z"}));
  ASSERT_EQ(app_.backups.size(), 2u);
  const std::vector<DrawnText> texts = panel_texts();
  EXPECT_NE(find_text(texts, "Backups"), nullptr) << ::testing::PrintToString(texts_of(texts));
  EXPECT_THAT(texts_of(texts), Not(Contains(kNoBackups)));
  // The newer name comes first, and each name is followed by its own Restore button, all inside
  // the backups area.
  EXPECT_THAT(texts_of(backups_area_texts()),
              ElementsAre("2025-01-01T00-00-00Z", "Restore", "2024-01-01T00-00-00Z", "Restore"));
}

// --- Colours -----------------------------------------------------------------------------

TEST_F(CentralPanelTexts, APlanErrorAloneIsInTheErrorColour) {
  const fs::path root = headphones({"Rock/a.mp3"});
  // allsong.lst now counts two songs while MUSIC holds one, so the plan becomes a FileError.
  temp_.write("AQUA/SYSTEM/allsong.lst", all_songs_json(hex_count(2), 2));  // MUSIC holds one
  open_headphones(app_, root);
  ASSERT_TRUE(app_.plan && std::holds_alternative<FileError>(*app_.plan));
  const std::string error = std::get<FileError>(*app_.plan).text;
  // Not an error of the plan, though it reads like one: it is drawn as any status is.
  app_.status = "Something went wrong: No such file or directory (os error 2)";

  const std::vector<DrawnText> texts = panel_texts();
  // Every text drawn in the error colour is gathered, so any extra text in that colour would show
  // up as extra words.
  std::string in_error_colour;
  for (const DrawnText& text : texts) {
    if (text.colour == error_colour()) {
      in_error_colour += text.text + "\n";
    }
  }
  // Comparing words ignores how the panel wrapped the error into lines.
  EXPECT_EQ(words(in_error_colour), words(error));
  const DrawnText* status = find_text(texts, app_.status);
  ASSERT_NE(status, nullptr) << ::testing::PrintToString(texts_of(texts));
  EXPECT_EQ(status->colour, text_colour());
  // The status keeps the text colour, in the strong font.
  EXPECT_EQ(status->font, text_styles().strong);
  // If the two colours were equal, the colour checks above would prove nothing.
  EXPECT_NE(error_colour(), text_colour());
}

}  // namespace
}  // namespace velmora
