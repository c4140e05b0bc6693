// The whole window's headless frame in a real Dear ImGui context (no GPU: layout and draw
// lists, no pixels): a 50,000-song plan with one open playlist of 5,000 songs, one playlist of
// 200,000 songs open, and a plan of 20,000 playlists with every section closed.
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "ui/panels/license_text.hpp"
#include "ui/panels/plan_list.hpp"
#include "ui/text/text_styles.hpp"
#include "ui/text/wrapped_text.hpp"

namespace velmora::bench {
namespace {

constexpr std::string_view kBigFolder = "Big Mix";
constexpr std::size_t kManySections = 20000;

// An App opened on a generated device, or nothing when the device did not open to a plan.
App* open_device(App& app, std::size_t songs, std::size_t big_folder) {
  const auto device = bench_device(songs, big_folder);
  if (!device) {
    return nullptr;
  }
  open_headphones(app, *device);
  return app.plan && std::holds_alternative<Plan>(*app.plan) ? &app : nullptr;
}

// The App opened on the 50,000-song device, kept for all benchmarks of this program.
App* opened_app() {
  static App app;
  static App* const ready = open_device(app, 50000, 5000);
  return ready;
}

// The App opened on a device whose 200,000 songs all lie in "Big Mix".
App* huge_playlist_app() {
  static App app;
  static App* const ready = open_device(app, 200000, 200000);
  return ready;
}

// A plan of 20,000 playlists of three songs each, built in memory: no generated device holds
// that many folders. The names mix scripts as the device generator's do; every folder is
// different, and they are in ascending byte order, as a plan keeps them.
App* many_sections_app() {
  static App app;
  static App* const ready = [] {
    constexpr std::array<std::string_view, 12> kWords = {"Blue",   "Night", "Océan",  "Lumière",
                                                         "Straße", "Ночь",  "Звезда", "Θάλασσα",
                                                         "Ήλιος",  "東京",  "青い空", "Summer"};
    Plan plan;
    for (std::size_t i = 0; i < kManySections; ++i) {
      PlaylistPlan playlist;
      playlist.folder = std::to_string(1968 + i % 57) + " - " +
                        std::string(kWords[(i / 57) % kWords.size()]) + " " +
                        std::string(kWords[(i / 7) % kWords.size()]) + " " + std::to_string(i);
      for (int song = 1; song <= 3; ++song) {
        playlist.songs.push_back(Song{"Track " + std::to_string(song) + ".mp3", "0x1000",
                                      "/MUSIC/x.mp3",
                                      130000000000000000 + static_cast<FileTime>(i * 3 + song)});
      }
      plan.playlists.push_back(std::move(playlist));
    }
    std::sort(plan.playlists.begin(), plan.playlists.end(),
              [](const PlaylistPlan& a, const PlaylistPlan& b) { return a.folder < b.folder; });
    for (std::size_t i = 0; i < plan.playlists.size(); ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(i + 1));
      plan.playlists[i].sort_id = id;
      std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>((i + 1) * 2654435761u));
      plan.playlists[i].playlist_id = id;
    }
    app.headphones = std::filesystem::path("/media/H");
    set_plan(app, std::move(plan));
    return &app;
  }();
  return ready;
}

PlaylistPlan* playlist_named(App& app, std::string_view folder) {
  for (PlaylistPlan& playlist : std::get<Plan>(*app.plan).playlists) {
    if (playlist.folder == folder) {
      return &playlist;
    }
  }
  return nullptr;
}

PlaylistPlan* big_playlist(App& app) {
  return playlist_named(app, kBigFolder);
}

// Frames of `app` with the section of `folder` scrolled to the top of the list; with `open`
// that section is opened first. `before_each` runs before every timed frame.
void frames(benchmark::State& state, App* app, std::string_view folder, bool open,
            const std::function<void(PlaylistPlan&)>& before_each = {}) {
  PlaylistPlan* playlist = app != nullptr ? playlist_named(*app, folder) : nullptr;
  if (playlist == nullptr) {
    state.SkipWithError("the device did not open to a plan with the wanted playlist");
    return;
  }
  testing::ImGuiHarness harness;
  // The plan list reports each section header it lays out; the wanted header is opened
  // through the toolkit's own storage and scrolled to the top of the list, as a user would
  // scroll to it and click it.
  bool seen = false;
  const PlanListLayoutObserver observer = [&](std::string_view seen_folder, PlanListItem item,
                                              std::size_t, ImVec2, ImVec2) {
    if (!seen && item == PlanListItem::SectionHeader && seen_folder == folder) {
      if (open) {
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
    state.SkipWithError("the wanted playlist's section was never laid out");
    return;
  }
  std::size_t rows = 0;
  const PlanListLayoutObserver count_rows = [&](std::string_view seen_folder, PlanListItem item,
                                                std::size_t, ImVec2, ImVec2) {
    rows += seen_folder == folder && item == PlanListItem::SongRow;
  };
  observe_plan_list_layout(&count_rows);
  harness.frame([&] { update(*app); });
  observe_plan_list_layout(nullptr);
  if (rows != (open ? playlist->songs.size() : 0u)) {
    state.SkipWithError("the wanted playlist's section is not as expected");
    return;
  }
  // Once more unobserved, so that the first timed frame is like every other.
  harness.frame([&] { update(*app); });
  for (auto _ : state) {
    if (before_each) {
      before_each(*playlist);
    }
    harness.frame([&] { update(*app); });
  }
  state.counters["vertices"] =
      static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
}

void BM_Frame(benchmark::State& state) {
  frames(state, opened_app(), kBigFolder, true);
}

// Where the frame's time goes: the same plan with every section closed, and the order of the
// open playlist alone.
void BM_FrameSectionsClosed(benchmark::State& state) {
  frames(state, opened_app(), kBigFolder, false);
}

// One playlist of 200,000 songs open: what the frame costs for rows that are not in view.
void BM_FrameHugePlaylistOpen(benchmark::State& state) {
  frames(state, huge_playlist_app(), kBigFolder, true);
}

// The frame in which that playlist's order changes (between its two name orders), which sorts
// and measures every row again once: what a change costs, and what every frame cost before
// the orders and rows were kept.
void BM_FrameHugePlaylistOrderChanged(benchmark::State& state) {
  frames(state, huge_playlist_app(), kBigFolder, true, [](PlaylistPlan& playlist) {
    playlist.order =
        playlist.order == SortOrder::NameAToZ ? SortOrder::NameZToA : SortOrder::NameAToZ;
  });
  if (App* app = huge_playlist_app()) {
    big_playlist(*app)->order = SortOrder::NameAToZ;
  }
}

// 20,000 sections, all closed, the list scrolled to the middle one.
void BM_FrameManySectionsClosed(benchmark::State& state) {
  App* app = many_sections_app();
  const std::string middle = std::get<Plan>(*app->plan).playlists[kManySections / 2].folder;
  frames(state, app, middle, false);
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
BENCHMARK(BM_FrameHugePlaylistOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHugePlaylistOrderChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameManySectionsClosed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameNoticesOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMegabyteTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticesWrapOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOpenPlaylistOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOpenPlaylistByteSort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
