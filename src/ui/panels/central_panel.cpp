#include "ui/panels/central_panel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/actions.hpp"
#include "ui/panels/backups_list.hpp"
#include "ui/panels/headphones_row.hpp"
#include "ui/panels/plan_list.hpp"
#include "ui/text/bidi_text.hpp"
#include "ui/text/readable_text.hpp"
#include "ui/text/text_styles.hpp"
#include "ui/widgets/click_guard.hpp"
#include "ui/widgets/fitted_scroll_area.hpp"

namespace velmora {
namespace {

constexpr float kPlanAreaShare = 0.6f;
constexpr float kSpaceAboveCreate = 8.0f;

// Cut to a readable length and put in visual order line by line before the toolkit wraps it.
void wrapped_text(std::string_view text) {
  std::string cut;
  const std::string_view shown = visual_text(readable_text(text, cut));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopTextWrapPos();
}

// A plan opened anew (other headphones, or the same ones again) starts at the top of its
// list; the toolkit would keep the last plan's scroll position, since the area is the same.
// Every opening draws new random playlist ids, so they tell one plan from the next.
void scroll_new_plan_to_top(const Plan& plan) {
  ImGuiID shown = 0;
  if (!plan.playlists.empty()) {
    shown = ImHashStr(plan.playlists.front().playlist_id.c_str());
    shown = ImHashStr(plan.playlists.back().playlist_id.c_str(), 0, shown);
  }
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("##plan_shown");
  if (storage->GetInt(key, 0) != static_cast<int>(shown)) {
    storage->SetInt(key, static_cast<int>(shown));
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
  }
}

void plan_block(App& app) {
  if (!app.plan) {
    return;
  }
  if (const auto* error = std::get_if<FileError>(&*app.plan)) {
    ImGui::PushStyleColor(ImGuiCol_Text, text_styles().error_color);
    wrapped_text(error->text);
    ImGui::PopStyleColor();
    return;
  }
  Plan& plan = std::get<Plan>(*app.plan);
  ImGui::TextUnformatted(
      fmt::format("{} playlists will be created, one per music folder:", plan.playlists.size())
          .c_str());
  scroll_new_plan_to_top(plan);
  {
    FittedScrollArea area(kPlanAreaName, ImGui::GetContentRegionAvail().y * kPlanAreaShare);
    playlist_plans_ui(plan.playlists, app.plan_list);
  }
  ImGui::Dummy(ImVec2(0.0f, kSpaceAboveCreate * ui_scale()));
  const bool create = ImGui::Button(kCreateButtonText);
  guarded_item(create);
  if (create) {
    run_create(app);
  }
}

void backups_section(App& app) {
  ImGui::Separator();
  ImGui::PushFont(text_styles().heading);
  ImGui::TextUnformatted(kBackupsHeading);
  ImGui::PopFont();
  if (app.backups.empty()) {
    wrapped_text(kNoBackupsText);
    return;
  }
  std::optional<std::string> restore_request;
  ImGui::BeginChild(kBackupsAreaName);
  backups_list_ui(app.backups, restore_request);
  ImGui::EndChild();
  if (restore_request) {
    run_restore(app, *restore_request);
  }
}

}  // namespace

void central_panel_ui(App& app) {
  headphones_row_ui(app);
  if (app.candidates.empty() && !app.headphones) {
    wrapped_text(kNoHeadphonesHint);
  }
  if (!app.status.empty()) {
    ImGui::Separator();
    ImGui::PushFont(text_styles().strong);
    wrapped_text(app.status);
    ImGui::PopFont();
  }
  if (!app.headphones) {
    return;
  }
  ImGui::Separator();
  plan_block(app);
  backups_section(app);
}

}  // namespace velmora
