#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "playlists/opening.hpp"
#include "ui/panels/plan_list_cache.hpp"
#include "ui/text/wrapped_text.hpp"

namespace velmora {

// The one application state. Plain data, so tests can build it without a window. Its texts
// are changed by the operations below, which note their characters for the font atlas, so
// no caller has to.
struct App {
  std::vector<std::filesystem::path> candidates;    // folders found by the last scan
  std::optional<std::filesystem::path> headphones;  // the open headphones folder
  std::optional<PlanOrError> plan;                  // absent, a Plan or an error
  std::vector<std::string> backups;                 // descending byte order
  std::string status;                               // one line; empty means none
  bool show_about = false;
  WrappedTextLayout notices_layout;  // the About window's notices, laid out once per width
  PlanListCache plan_list;           // the plan list's ids, orders and rows between frames
};

// Tests the folder, builds its plan (or error text), lists its backups and stores all three.
// A folder that fails the test only sets status.
void open_headphones(App& app, std::filesystem::path root);

// Scans for headphones, replaces candidates, and opens the first one when none is open.
void refresh_headphones(App& app);
void refresh_headphones(App& app, const std::vector<std::filesystem::path>& mount_folders,
                        const std::vector<std::filesystem::path>& roots);

// Each replaces one of App's texts, as an open, a create or a restore does.
void set_status(App& app, std::string status);
void set_plan(App& app, PlanOrError plan);
void set_backups(App& app, std::vector<std::string> backups);

}  // namespace velmora
