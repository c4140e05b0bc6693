// Texts from the headphones of any length the program reads, and names that hold the
// toolkit's own markers: the window draws its frames with each of them, draws a text far too
// long to read cut with an ellipsis, and keeps the text itself whole. Each case runs in a
// child process, so a toolkit assertion (an abort) fails that case instead of ending the
// test program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "support/bounded_run.hpp"
#include "support/headphones_fixture.hpp"
#include "support/imgui_harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/actions.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/panels/plan_list.hpp"
#include "ui/text/readable_text.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::all_songs_json;
using testing::BoundedResult;
using ::testing::HasSubstr;
using testing::ImGuiHarness;
using testing::make_headphones;
using testing::run_bounded;
using testing::TempDir;

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";
constexpr std::size_t kMegabyte = std::size_t{1} << 20;
// Only a safety net against a frame that hangs: a loaded machine under the sanitizers takes
// many seconds for what is otherwise well under one.
constexpr int kBound = 300;

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Words of letters and digits, as a long line of text mostly is.
std::string long_words(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "word" + std::to_string(i % 1000) + ' ';
  }
  text.resize(bytes);
  return text;
}

// One run of a long character with no place to break a line.
std::string one_long_word(std::size_t bytes) {
  return std::string(bytes, 'm');
}

// Distinct characters of the CJK block, three bytes each.
std::string distinct_cjk(std::size_t bytes) {
  std::string text;
  for (unsigned int c = 0x4E00; text.size() + 3 <= bytes; c = c == 0x9FFF ? 0x4E00 : c + 1) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

// What a child saw: whether the App still held every text whole, what the window logged as
// drawn text, and how many glyphs the body font holds.
struct Seen {
  bool whole = false;
  std::string logged;
  int glyphs = 0;
  int vertices = 0;  // the most that one draw list of a frame not logged held
};

std::string encode(const Seen& seen) {
  return std::string(seen.whole ? "1" : "0") + std::to_string(seen.glyphs) + " " +
         std::to_string(seen.vertices) + "\n" + seen.logged;
}

Seen decode(const std::string& text) {
  Seen seen;
  const std::size_t feed = text.find('\n');
  if (text.empty() || feed == std::string::npos) {
    return seen;
  }
  seen.whole = text[0] == '1';
  const std::size_t blank = text.find(' ');
  seen.glyphs = std::stoi(text.substr(1, blank - 1));
  seen.vertices = std::stoi(text.substr(blank + 1, feed - blank - 1));
  seen.logged = text.substr(feed + 1);
  return seen;
}

// The headphones of every case: Rock with two songs, plus whatever the case changes.
class LongTextTest : public ::testing::TestWithParam<bool> {
 protected:
  LongTextTest() {
    root_ = make_headphones(temp_, "H", {"Rock/a.mp3", "Rock/b.mp3"}, {"2024-01-02_03-04-05"});
  }

  // Opens the headphones in a child, lets `change` alter the App, draws frames until the
  // window settles (with the plan's first section opened by a click when `open_section`),
  // logs the drawn text of the last frame and checks with `whole` that the App kept its
  // texts. With the test's parameter false the renderer takes no vertex offsets, so nothing
  // depends on them.
  BoundedResult draw(const std::function<void(App&)>& change,
                     const std::function<bool(const App&)>& whole, bool open_section = false,
                     bool log_text = true) {
    return run_bounded(
        [&] {
          ImGuiHarness harness;
          if (!GetParam()) {
            ImGui::GetIO().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
          }
          App app;
          open_headphones(app, root_);
          change(app);
          std::optional<ImVec2> header;
          const PlanListLayoutObserver observer = [&](std::string_view, PlanListItem item,
                                                      std::size_t, ImVec2 min, ImVec2 max) {
            if (item == PlanListItem::SectionHeader && !header) {
              header = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            }
          };
          observe_plan_list_layout(&observer);
          // The whole window first; then its central panel alone, since logging ends with the
          // first top-level window that ends.
          harness.settle([&] { update(app); });
          Seen seen;
          bool log = false;
          const auto panel = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            if (log) {
              ImGui::LogToBuffer(0);  // depth 0: logging must not open sections by itself
            }
            central_panel_ui(app);
            if (log) {
              seen.logged = GImGui->LogBuffer.c_str();
              ImGui::LogFinish();
            }
            ImGui::End();
          };
          harness.settle(panel);
          if (open_section && header) {
            harness.click(*header, panel);
          }
          harness.settle(panel);
          const ImDrawData& drawn = *ImGui::GetDrawData();
          for (int i = 0; i < drawn.CmdListsCount; ++i) {
            seen.vertices = std::max(seen.vertices, drawn.CmdLists[i]->VtxBuffer.Size);
          }
          // Logging draws every item, also those out of view, as no frame of the window does.
          if (log_text) {
            log = true;
            harness.frame(panel);
          }
          observe_plan_list_layout(nullptr);
          seen.whole = whole(app);
          seen.glyphs = text_styles().body->Glyphs.Size;
          return encode(seen);
        },
        kBound);
  }

  static const Plan& plan_of(const App& app) { return std::get<Plan>(*app.plan); }
  static const std::string* error_of(const App& app) {
    const auto* error = app.plan ? std::get_if<FileError>(&*app.plan) : nullptr;
    return error != nullptr ? &error->text : nullptr;
  }

  // Expects the run to have ended normally and the long text to be drawn cut: its first
  // bytes, then "…", and not its end.
  static Seen expect_drawn_cut(const BoundedResult& result, const std::string& start) {
    EXPECT_EQ(result.end, BoundedResult::End::Finished) << "the frame aborted or hung";
    const Seen seen = decode(result.text);
    EXPECT_TRUE(seen.whole) << "the App lost part of its text";
    const std::size_t begin = seen.logged.find(start);
    EXPECT_NE(begin, std::string::npos) << "not drawn: " << start;
    const std::size_t ellipsis = seen.logged.find(kEllipsis, begin);
    EXPECT_NE(ellipsis, std::string::npos) << "drawn without an ellipsis";
    if (begin != std::string::npos && ellipsis != std::string::npos) {
      EXPECT_LE(ellipsis - begin, start.size() + kReadableTextBytes);
    }
    EXPECT_LT(seen.logged.size(), 4 * kReadableTextBytes);
    return seen;
  }

  TempDir temp_;
  fs::path root_;
};

struct DeviceErrorCase {
  const char* name;
  std::function<void(const fs::path& root, const std::string& text)> write;
  std::string text;
  std::string starts;  // the beginning of the plan error
};

TEST_P(LongTextTest, PlanErrorsQuotingAMegabyteOfTheDeviceAreDrawnCut) {
  const DeviceErrorCase cases[] = {
      {"a song count of a megabyte of words",
       [](const fs::path& root, const std::string& text) {
         write_file(root / "SYSTEM" / "allsong.lst", all_songs_json(text, 2));
       },
       long_words(kMegabyte), "allsong.lst has an invalid song count: word0 word1"},
      {"a song count of one word a megabyte long",
       [](const fs::path& root, const std::string& text) {
         write_file(root / "SYSTEM" / "allsong.lst", all_songs_json(text, 2));
       },
       one_long_word(kMegabyte), "allsong.lst has an invalid song count: mmmm"},
      {"a PL.TXT string where an entry belongs",
       [](const fs::path& root, const std::string& text) {
         write_file(root / "SYSTEM" / "PL.TXT", "[\"" + text + "\"]");
       },
       long_words(kMegabyte), "word0 word1"},
  };
  for (const DeviceErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(root_, c.text);
    const BoundedResult result = draw([](App&) {},
                                      [&](const App& app) {
                                        const std::string* error = error_of(app);
                                        return error != nullptr && error->size() > c.text.size();
                                      });
    expect_drawn_cut(result, c.starts);
    fs::remove(root_ / "SYSTEM" / "PL.TXT");
    write_file(root_ / "SYSTEM" / "allsong.lst", all_songs_json("2", 2));
  }
}

struct AppTextCase {
  const char* name;
  std::function<void(App&, const std::string& text)> put;
  std::function<std::string_view(const App&)> held;
  std::string starts;  // the beginning of the text as drawn
  bool open_section = false;
};

TEST_P(LongTextTest, MegabyteTextsAndNamesAreDrawnCutAndKeptWhole) {
  const std::string text = long_words(kMegabyte);
  const AppTextCase cases[] = {
      {"status line", [](App& app, const std::string& t) { set_status(app, failed_status(t)); },
       [](const App& app) { return std::string_view(app.status); },
       "Something went wrong: word0 word1"},
      {"song name in an open section",
       [](App& app, const std::string& t) {
         std::get<Plan>(*app.plan).playlists[0].songs[0].name = t;
       },
       [](const App& app) { return std::string_view(plan_of(app).playlists[0].songs[0].name); },
       "  2. word0 word1", true},
      {"folder name in a section title",
       [](App& app, const std::string& t) { std::get<Plan>(*app.plan).playlists[0].folder = t; },
       [](const App& app) { return std::string_view(plan_of(app).playlists[0].folder); },
       "word0 word1"},
      {"backup name", [](App& app, const std::string& t) { set_backups(app, {t}); },
       [](const App& app) { return std::string_view(app.backups.at(0)); }, "word0 word1"},
  };
  for (const AppTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedResult result =
        draw([&](App& app) { c.put(app, text); },
             [&](const App& app) {
               return c.held(app).size() >= text.size() && c.held(app).ends_with(text);
             },
             c.open_section);
    expect_drawn_cut(result, c.starts);
  }
}

TEST_P(LongTextTest, AMegabyteOfDistinctCharactersAsksOnlyForTheGlyphsDrawn) {
  const std::string text = distinct_cjk(kMegabyte);
  write_file(root_ / "SYSTEM" / "allsong.lst", all_songs_json(text, 2));
  const BoundedResult result =
      draw([](App&) {}, [](const App& app) { return error_of(app) != nullptr; });
  const Seen seen = expect_drawn_cut(result, text.substr(0, 30));
  // Each character of the drawn part is at least three bytes.
  EXPECT_LT(seen.glyphs, 1500 + static_cast<int>(kReadableTextBytes / 3));
}

TEST_P(LongTextTest, AHeadphonesPathOfAMegabyteIsDrawn) {
  const std::string path = "/" + one_long_word(kMegabyte);
  const BoundedResult result =
      draw([&](App& app) { app.headphones = path; },
           [&](const App& app) { return app.headphones && app.headphones->native() == path; });
  EXPECT_EQ(result.end, BoundedResult::End::Finished) << "the frame aborted or hung";
  EXPECT_TRUE(decode(result.text).whole);
}

TEST_P(LongTextTest, NamesHoldingFormatAndIdMarkersAreDrawnAsTheyAre) {
  const std::vector<std::string> names = {"%s%n%d%%", "a##b", "x###y", "##", "%"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const BoundedResult result = draw(
        [&](App& app) {
          Plan& plan = std::get<Plan>(*app.plan);
          plan.playlists[0].folder = name + " folder";
          plan.playlists[0].songs[0].name = name + " song";
          set_backups(app, {name + " backup"});
          set_status(app, failed_status(name + " status"));
        },
        [](const App&) { return true; }, true);
    ASSERT_EQ(result.end, BoundedResult::End::Finished);
    const std::string logged = decode(result.text).logged;
    for (const char* what : {" folder (2 songs)", " song", " backup", " status"}) {
      EXPECT_THAT(logged, HasSubstr(name + what));
    }
  }
}

TEST_P(LongTextTest, VeryManyRowsAndBackupsDrawOnlyWhatIsInView) {
  constexpr std::size_t kRows = 20000;
  const BoundedResult result = draw(
      [&](App& app) {
        Plan& plan = std::get<Plan>(*app.plan);
        std::vector<Song>& songs = plan.playlists[0].songs;
        songs.resize(kRows, songs[0]);
        app.backups.assign(kRows, "2024-01-02_03-04-05");
      },
      [](const App&) { return true; }, true, false);
  ASSERT_EQ(result.end, BoundedResult::End::Finished) << "the frame aborted or hung";
  // Some forty rows fit into the window; each song row and backup row is a few dozen glyphs.
  EXPECT_LT(decode(result.text).vertices, 20000);
}

INSTANTIATE_TEST_SUITE_P(Renderer, LongTextTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithVertexOffsets" : "WithoutVertexOffsets";
                         });

}  // namespace
}  // namespace velmora
