// Prints where a widget of the window is: "x y", the centre of its rectangle in window
// points. The window is laid out headlessly with the program's own look, at the program's
// window size, from the state the program would start with in this working folder, so an
// end-to-end test can click the real window without measuring it by hand.
//
//   velmora_layout_probe [state...] [--rect] <window name> <widget label>
//   velmora_layout_probe [state...] [--rect] --section <folder>
//   velmora_layout_probe [state...] [--rect] --row <folder> <row>
//   velmora_layout_probe [state...] [--rect] --restore <row>
//
// The state options put the window where a user's earlier steps left it:
//   --open <folder>                 that playlist's section is open (as after a click on it)
//   --move <folder> <row> <gap>     that playlist's song at <row> was dropped at <gap>
//   --about                         the About window is open (opened at the program's size)
//   --status <text>                 the status line shows that text (as after a create)
//   --resize <width> <height>       the window was then resized to that size
// --section and --row find a playlist's section header or one of its song rows (0-based, in
// displayed order); both must be in view. --restore finds the "Restore" button of a backup's
// row (0-based, newest first). --rect prints "left top right bottom" instead: the
// first and last whole points inside the widget.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "playlists/song_order.hpp"
#include "support/imgui_harness.hpp"
#include "ui/create_app.hpp"
#include "ui/frame.hpp"
#include "ui/panels/backups_list.hpp"
#include "ui/panels/central_panel.hpp"
#include "ui/panels/plan_list.hpp"

namespace {

struct Move {
  std::string folder;
  std::size_t row = 0;
  std::size_t gap = 0;
};

enum class Query : std::uint8_t { Widget, Section, Row, Restore };

struct Options {
  std::set<std::string> open;
  std::vector<Move> moves;
  bool rect = false;
  bool about = false;
  std::optional<std::string> status;
  std::optional<ImVec2> resize;
  Query query = Query::Widget;
  std::string window;   // Widget
  std::string label;    // Widget
  std::string folder;   // Section, Row
  std::size_t row = 0;  // Row, Restore
};

std::optional<std::size_t> parse_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const int left = argc - i - 1;
    if (arg == "--open" && left >= 1) {
      options.open.emplace(argv[++i]);
    } else if (arg == "--move" && left >= 3) {
      const auto row = parse_count(argv[i + 2]);
      const auto gap = parse_count(argv[i + 3]);
      if (!row || !gap) {
        return std::nullopt;
      }
      options.moves.push_back(Move{argv[i + 1], *row, *gap});
      i += 3;
    } else if (arg == "--about") {
      options.about = true;
    } else if (arg == "--status" && left >= 1) {
      options.status = argv[++i];
    } else if (arg == "--resize" && left >= 2) {
      const auto width = parse_count(argv[i + 1]);
      const auto height = parse_count(argv[i + 2]);
      if (!width || !height) {
        return std::nullopt;
      }
      options.resize = ImVec2(static_cast<float>(*width), static_cast<float>(*height));
      i += 2;
    } else if (arg == "--restore" && left >= 1) {
      const auto row = parse_count(argv[++i]);
      if (!row) {
        return std::nullopt;
      }
      options.query = Query::Restore;
      options.row = *row;
    } else if (arg == "--rect") {
      options.rect = true;
    } else if (arg == "--section" && left >= 1) {
      options.query = Query::Section;
      options.folder = argv[++i];
    } else if (arg == "--row" && left >= 2) {
      const auto row = parse_count(argv[i + 2]);
      if (!row) {
        return std::nullopt;
      }
      options.query = Query::Row;
      options.folder = argv[i + 1];
      options.row = *row;
      i += 2;
    } else {
      rest.push_back(arg);
    }
  }
  if (options.query == Query::Widget) {
    if (rest.size() != 2) {
      return std::nullopt;
    }
    options.window = rest[0];
    options.label = rest[1];
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  return options;
}

velmora::PlaylistPlan* find_playlist(velmora::App& app, std::string_view folder) {
  if (!app.plan || !std::holds_alternative<velmora::Plan>(*app.plan)) {
    return nullptr;
  }
  for (velmora::PlaylistPlan& playlist : std::get<velmora::Plan>(*app.plan).playlists) {
    if (playlist.folder == folder) {
      return &playlist;
    }
  }
  return nullptr;
}

// A drop through the order editor's own operation; one that changes nothing is a mistake in
// the calling script, not a state worth laying out.
bool apply_moves(velmora::App& app, const std::vector<Move>& moves) {
  for (const Move& move : moves) {
    velmora::PlaylistPlan* playlist = find_playlist(app, move.folder);
    if (playlist == nullptr) {
      std::fprintf(stderr, "no playlist %s\n", move.folder.c_str());
      return false;
    }
    const std::vector<std::size_t> before = velmora::song_order(*playlist);
    velmora::move_song(*playlist, move.row, move.gap);
    if (velmora::song_order(*playlist) == before) {
      std::fprintf(stderr, "moving row %zu of %s to gap %zu changes nothing\n", move.row,
                   move.folder.c_str(), move.gap);
      return false;
    }
  }
  return true;
}

// Opens the named sections through the toolkit's own storage, keyed by the header's id, as a
// click on each header would, then lets the layout settle.
bool open_sections(velmora::testing::ImGuiHarness& harness, const std::set<std::string>& open,
                   const std::function<void()>& body) {
  std::set<std::string> opened;
  const velmora::PlanListLayoutObserver observer =
      [&](std::string_view folder, velmora::PlanListItem item, std::size_t, ImVec2, ImVec2) {
        if (item == velmora::PlanListItem::SectionHeader && open.contains(std::string(folder))) {
          ImGui::GetStateStorage()->SetInt(ImGui::GetItemID(), 1);
          opened.emplace(folder);
        }
      };
  velmora::observe_plan_list_layout(&observer);
  harness.frame(body);
  velmora::observe_plan_list_layout(nullptr);
  for (const std::string& folder : open) {
    if (!opened.contains(folder)) {
      std::fprintf(stderr, "no section %s\n", folder.c_str());
      return false;
    }
  }
  harness.settle(body);
  return true;
}

// The rectangle of a section header or song row as the plan list lays it out, when it is in
// view (its whole height and its centre inside the scroll area's clip rectangle).
std::optional<ImRect> plan_list_item(velmora::testing::ImGuiHarness& harness,
                                     const Options& options, const std::function<void()>& body) {
  const velmora::PlanListItem wanted = options.query == Query::Section
                                           ? velmora::PlanListItem::SectionHeader
                                           : velmora::PlanListItem::SongRow;
  const std::size_t index = options.query == Query::Section ? 0 : options.row;
  std::optional<ImRect> found;
  bool in_view = false;
  const velmora::PlanListLayoutObserver observer = [&](std::string_view folder,
                                                       velmora::PlanListItem item, std::size_t at,
                                                       ImVec2 min, ImVec2 max) {
    if (found || folder != options.folder || item != wanted || at != index) {
      return;
    }
    found = ImRect(min, max);
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    in_view = clip.Contains(found->GetCenter()) && min.y >= clip.Min.y && max.y <= clip.Max.y;
  };
  velmora::observe_plan_list_layout(&observer);
  harness.frame(body);
  velmora::observe_plan_list_layout(nullptr);
  if (found && !in_view) {
    std::fprintf(stderr, "%s is laid out out of view\n", options.folder.c_str());
    return std::nullopt;
  }
  if (!found) {
    std::fprintf(stderr, "%s has no such item (is its section open?)\n", options.folder.c_str());
  }
  return found;
}

void print(const ImRect& rect, bool whole_rect) {
  if (whole_rect) {
    // The toolkit counts the far edges as outside.
    std::printf("%d %d %d %d\n", static_cast<int>(std::ceil(rect.Min.x)),
                static_cast<int>(std::ceil(rect.Min.y)),
                static_cast<int>(std::ceil(rect.Max.x)) - 1,
                static_cast<int>(std::ceil(rect.Max.y)) - 1);
    return;
  }
  std::printf("%d %d\n", static_cast<int>(rect.GetCenter().x),
              static_cast<int>(rect.GetCenter().y));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s [--open <folder>]... [--move <folder> <row> <gap>]... [--about]\n"
                 "       [--status <text>]\n"
                 "       [--resize <width> <height>] [--rect]\n"
                 "       (<window name> <widget label> | --section <folder> | --row <folder> "
                 "<row> | --restore <row>)\n",
                 argv[0]);
    return 2;
  }
  velmora::testing::ImGuiHarness harness(640.0f, 720.0f);
  velmora::App app = velmora::create_app();
  if (!apply_moves(app, options->moves)) {
    return 1;
  }
  app.show_about = options->about;
  if (options->status) {
    app.status = *options->status;
  }
  const auto body = [&] { velmora::update(app); };
  harness.settle(body);
  if (options->resize) {
    ImGui::GetIO().DisplaySize = *options->resize;
    harness.settle(body);
  }
  if (!options->open.empty() && !open_sections(harness, options->open, body)) {
    return 1;
  }
  if (options->query == Query::Restore) {
    ImGuiWindow* list = velmora::testing::ImGuiHarness::child_window(
        velmora::testing::ImGuiHarness::window(velmora::kCentralPanelName),
        velmora::kBackupsAreaName);
    if (list == nullptr) {
      std::fprintf(stderr, "no backups list\n");
      return 1;
    }
    // Rows are told apart by the backup's name.
    if (options->row >= app.backups.size()) {
      std::fprintf(stderr, "no backup in row %zu\n", options->row);
      return 1;
    }
    const std::string& name = app.backups[options->row];
    const ImGuiID id =
        ImHashStr(velmora::kRestoreButtonText, 0, ImHashStr(name.data(), name.size(), list->ID));
    const auto rect = harness.find_item(id, body);
    if (!rect) {
      std::fprintf(stderr, "no Restore button in row %zu\n", options->row);
      return 1;
    }
    print(*rect, options->rect);
    return 0;
  }
  if (options->query != Query::Widget) {
    const std::optional<ImRect> rect = plan_list_item(harness, *options, body);
    if (!rect) {
      return 1;
    }
    print(*rect, options->rect);
    return 0;
  }
  ImGuiWindow* window = velmora::testing::ImGuiHarness::window(options->window);
  if (window == nullptr) {
    std::fprintf(stderr, "no window named %s\n", options->window.c_str());
    return 1;
  }
  const auto rect = harness.find_item(window->GetID(options->label.c_str()), body);
  if (!rect) {
    std::fprintf(stderr, "no widget %s in %s\n", options->label.c_str(), options->window.c_str());
    return 1;
  }
  print(*rect, options->rect);
  return 0;
}
