// The whole window's headless frame with a 50,000-song plan and one open playlist of 5,000
// songs, in a real Dear ImGui context (no GPU: layout and draw lists, no pixels).
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <string_view>
#include <variant>

#include "support/bench_devices.hpp"
#include "support/imgui_harness.hpp"
#include "ui/app.hpp"
#include "ui/frame.hpp"
#include "ui/plan_list.hpp"

namespace velmora::bench {
namespace {

constexpr std::string_view kBigFolder = "Big Mix";

void BM_Frame(benchmark::State& state) {
  const auto device = bench_device(50000, 5000);
  if (!device) {
    state.SkipWithError("no device");
    return;
  }
  App app;
  open_headphones(app, *device);
  if (!app.plan || !std::holds_alternative<Plan>(*app.plan)) {
    state.SkipWithError("the device did not open to a plan");
    return;
  }
  testing::ImGuiHarness harness;
  // The plan list reports each section header it lays out; the big playlist's header is
  // opened through the toolkit's own storage and scrolled to the top of the list, as a user
  // would scroll to it and click it.
  bool opened = false;
  const PlanListLayoutObserver observer = [&](std::string_view folder, PlanListItem item,
                                              std::size_t, ImVec2, ImVec2) {
    if (!opened && item == PlanListItem::SectionHeader && folder == kBigFolder) {
      ImGui::GetStateStorage()->SetInt(ImGui::GetItemID(), 1);
      ImGui::SetScrollHereY(0.0f);
      opened = true;
    }
  };
  observe_plan_list_layout(&observer);
  for (int i = 0; i < 3; ++i) {
    harness.frame([&] { update(app); });
  }
  observe_plan_list_layout(nullptr);
  if (!opened) {
    state.SkipWithError("the big playlist's section was never laid out");
    return;
  }
  std::size_t rows = 0;
  const PlanListLayoutObserver count_rows = [&](std::string_view folder, PlanListItem item,
                                                std::size_t, ImVec2, ImVec2) {
    rows += folder == kBigFolder && item == PlanListItem::SongRow;
  };
  observe_plan_list_layout(&count_rows);
  harness.frame([&] { update(app); });
  observe_plan_list_layout(nullptr);
  if (rows != 5000) {
    state.SkipWithError("the big playlist did not open with 5,000 rows");
    return;
  }
  for (auto _ : state) {
    harness.frame([&] { update(app); });
  }
  state.counters["vertices"] =
      static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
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

BENCHMARK(BM_FrameNoHeadphones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

BENCHMARK_MAIN();
