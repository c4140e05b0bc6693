// The whole window's headless frame with a 50,000-song plan and one open playlist of 5,000
// songs, in a real Dear ImGui context (no GPU: layout and draw lists, no pixels).
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "playlists/song_order.hpp"
#include "support/bench_devices.hpp"
#include "support/byte_sort.hpp"
#include "support/imgui_harness.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/license_text.hpp"
#include "ui/plan_list.hpp"
#include "ui/text_styles.hpp"
#include "ui/wrapped_text.hpp"

namespace velmora::bench {
namespace {

constexpr std::string_view kBigFolder = "Big Mix";

// The App opened on the device, kept for all benchmarks of this program.
App* opened_app() {
  static App app;
  static const bool ready = [] {
    const auto device = bench_device(50000, 5000);
    if (!device) {
      return false;
    }
    open_headphones(app, *device);
    return app.plan && std::holds_alternative<Plan>(*app.plan);
  }();
  return ready ? &app : nullptr;
}

PlaylistPlan* big_playlist(App& app) {
  for (PlaylistPlan& playlist : std::get<Plan>(*app.plan).playlists) {
    if (playlist.folder == kBigFolder) {
      return &playlist;
    }
  }
  return nullptr;
}

// Frames of the opened App; with `open_big` the big playlist's section is opened first.
void frames(benchmark::State& state, bool open_big) {
  App* app = opened_app();
  if (app == nullptr || big_playlist(*app) == nullptr) {
    state.SkipWithError("the device did not open to a plan with the big playlist");
    return;
  }
  testing::ImGuiHarness harness;
  // The plan list reports each section header it lays out; the big playlist's header is
  // opened through the toolkit's own storage and scrolled to the top of the list, as a user
  // would scroll to it and click it.
  bool seen = false;
  const PlanListLayoutObserver observer = [&](std::string_view folder, PlanListItem item,
                                              std::size_t, ImVec2, ImVec2) {
    if (!seen && item == PlanListItem::SectionHeader && folder == kBigFolder) {
      if (open_big) {
        ImGui::GetStateStorage()->SetInt(ImGui::GetItemID(), 1);
      }
      ImGui::SetScrollHereY(0.0f);
      seen = true;
    }
  };
  observe_plan_list_layout(&observer);
  for (int i = 0; i < 3; ++i) {
    harness.frame([&] { update(*app); });
  }
  observe_plan_list_layout(nullptr);
  if (!seen) {
    state.SkipWithError("the big playlist's section was never laid out");
    return;
  }
  std::size_t rows = 0;
  const PlanListLayoutObserver count_rows = [&](std::string_view folder, PlanListItem item,
                                                std::size_t, ImVec2, ImVec2) {
    rows += folder == kBigFolder && item == PlanListItem::SongRow;
  };
  observe_plan_list_layout(&count_rows);
  harness.frame([&] { update(*app); });
  observe_plan_list_layout(nullptr);
  if (rows != (open_big ? 5000u : 0u)) {
    state.SkipWithError("the big playlist's section is not as expected");
    return;
  }
  for (auto _ : state) {
    harness.frame([&] { update(*app); });
  }
  state.counters["vertices"] =
      static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
}

void BM_Frame(benchmark::State& state) {
  frames(state, true);
}

// Where the frame's time goes: the same plan with every section closed, and the order of the
// open playlist alone (computed once per frame).
void BM_FrameSectionsClosed(benchmark::State& state) {
  frames(state, false);
}

void BM_FrameOpenPlaylistOrder(benchmark::State& state) {
  App* app = opened_app();
  const PlaylistPlan* playlist = app ? big_playlist(*app) : nullptr;
  if (playlist == nullptr) {
    state.SkipWithError("no big playlist");
    return;
  }
  for (auto _ : state) {
    auto order = song_order(*playlist);
    benchmark::DoNotOptimize(order);
  }
}

// The same frame with no headphones open: what the toolkit and the fixed panels cost.
void BM_FrameNoHeadphones(benchmark::State& state) {
  App app;
  testing::ImGuiHarness harness;
  harness.frame([&] { update(app); });
  for (auto _ : state) {
    harness.frame([&] { update(app); });
  }
}

// The frame with the About window open over no headphones and its "Third-party licenses"
// section open (opened through the toolkit's own memory of it) and scrolled to the top.
void BM_FrameNoticesOpen(benchmark::State& state) {
  App app;
  app.show_about = true;
  testing::ImGuiHarness harness;
  harness.frame([&] { update(app); });
  ImGuiWindow* area =
      testing::ImGuiHarness::child_window(testing::ImGuiHarness::window("About"), "licenses");
  if (area == nullptr) {
    state.SkipWithError("the About window has no licences area");
    return;
  }
  area->DC.StateStorage->SetInt(ImHashStr("Third-party licenses", 0, area->ID), 1);
  for (int i = 0; i < 3; ++i) {
    harness.frame([&] { update(app); });
  }
  if (area->ContentSize.y < 10000.0f) {
    state.SkipWithError("the notices did not open");
    return;
  }
  for (auto _ : state) {
    harness.frame([&] { update(app); });
  }
  state.counters["vertices"] =
      static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
  state.counters["content_height"] = static_cast<double>(area->ContentSize.y);
}

// What a frame with the notices open costs once when the width changes (the About window is
// resized): the whole notices text wrapped anew at the About window's width.
void BM_NoticesWrapOnce(benchmark::State& state) {
  testing::ImGuiHarness harness;
  const ImFont& font = *text_styles().mono;
  for (auto _ : state) {
    auto lines = wrap_text_lines(third_party_notices_text(), font, font.FontSize, 480.0f);
    benchmark::DoNotOptimize(lines);
  }
}

// The frame with a megabyte in each text the headphones can fill: a plan error of distinct
// CJK characters, a status of words and a backup name of one long word, drawn cut.
void BM_FrameMegabyteTexts(benchmark::State& state) {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  // Set up first, so the texts' glyphs noted below are not forgotten.
  testing::ImGuiHarness harness;
  App app;
  app.headphones = "/media/H";
  std::string error;
  for (unsigned int c = 0x4E00; error.size() + 3 <= kMegabyte; c = c == 0x9FFF ? 0x4E00 : c + 1) {
    error += static_cast<char>(0xE0 | (c >> 12));
    error += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    error += static_cast<char>(0x80 | (c & 0x3F));
  }
  set_plan(app, FileError{ErrorKind::InvalidData, std::move(error)});
  std::string status;
  for (std::size_t i = 0; status.size() < kMegabyte; ++i) {
    status += "word" + std::to_string(i % 1000) + ' ';
  }
  set_status(app, std::move(status));
  set_backups(app, {std::string(kMegabyte, 'm')});
  harness.settle([&] { update(app); });
  for (auto _ : state) {
    harness.frame([&] { update(app); });
  }
  state.counters["vertices"] =
      static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
  state.counters["glyphs"] = static_cast<double>(text_styles().body->Glyphs.Size);
}

// The same positions sorted by plain bytes, the floor of the order above.
void BM_FrameOpenPlaylistByteSort(benchmark::State& state) {
  App* app = opened_app();
  const PlaylistPlan* playlist = app ? big_playlist(*app) : nullptr;
  if (playlist == nullptr) {
    state.SkipWithError("no big playlist");
    return;
  }
  const std::vector<Song>& songs = playlist->songs;
  for (auto _ : state) {
    auto order = byte_sorted_positions(songs);
    benchmark::DoNotOptimize(order);
  }
}

BENCHMARK(BM_FrameNoHeadphones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSectionsClosed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameNoticesOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMegabyteTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticesWrapOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOpenPlaylistOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOpenPlaylistByteSort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
