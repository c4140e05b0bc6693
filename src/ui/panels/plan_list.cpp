#include "ui/panels/plan_list.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "playlists/song_order.hpp"
#include "ui/panels/drag_payload.hpp"
#include "ui/panels/drop_target.hpp"
#include "ui/panels/plan_list_cache.hpp"
#include "ui/text/bidi_text.hpp"
#include "ui/text/readable_text.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

constexpr std::array<SortOrder, 5> kOrders = {SortOrder::NameAToZ, SortOrder::NameZToA,
                                              SortOrder::NewestFirst, SortOrder::OldestFirst,
                                              SortOrder::Custom};

constexpr const char* kHint = "Drag songs to put them in your own order.";

const PlanListLayoutObserver* layout_observer = nullptr;

void observe(std::string_view folder, PlanListItem item, std::size_t index) {
  if (layout_observer != nullptr && *layout_observer) {
    (*layout_observer)(folder, item, index, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  }
}

void order_combo_ui(std::string_view folder, SortOrder& chosen_order) {
  for (SortOrder value : kOrders) {
    const bool selected = value == chosen_order;
    const bool clicked = ImGui::Selectable(sort_order_label(value).data(), selected);
    observe(folder, PlanListItem::OrderEntry, static_cast<std::size_t>(value));
    if (clicked && !selected) {
      chosen_order = value;
    }
  }
}

void order_row_ui(std::string_view folder, SortOrder& chosen_order) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Order:");
  ImGui::SameLine();
  // The id is taken inside the playlist's own id scope, so it is made from the folder.
  const bool open = ImGui::BeginCombo("##order", sort_order_label(chosen_order).data());
  observe(folder, PlanListItem::OrderCombo, 0);
  if (open) {
    order_combo_ui(folder, chosen_order);
    ImGui::EndCombo();
  }
}

void apply_chosen_order(PlaylistPlan& playlist, SortOrder chosen_order, ShownOrder& shown) {
  if (chosen_order == playlist.order) {
    return;
  }
  // Freeze what is shown now, so picking Custom does not move the list; that is song_order
  // under the order before, which the shown order holds already.
  if (chosen_order == SortOrder::Custom && !playlist.custom_order) {
    const std::span<const std::size_t> now = shown.positions(playlist);
    playlist.custom_order = std::vector<std::size_t>(now.begin(), now.end());
  }
  playlist.order = chosen_order;
}

// One song row's label, wrapped at the body's width. Drawn into `draw_list` it is painted
// there and not logged; without one it is the window's own text.
void song_row_ui(const ImVec2& at, std::string_view label, float wrap_width,
                 ImDrawList* draw_list) {
  const char* begin = label.data();
  const char* end = begin + label.size();
  if (draw_list == nullptr) {
    ImGui::RenderTextWrapped(at, begin, end, wrap_width);
  } else {
    draw_list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                       ImGui::GetColorU32(ImGuiCol_Text), begin, end, wrap_width);
  }
}

// The dragged row's label is painted on top of everything, on a backing of its own so that it
// hides the row under it, with its centre under the pointer while its place in the list stays
// empty. It is kept inside the window, so a label grabbed near its left end can still be read
// at the window's left edge. Gives the rectangle of the backing.
ImRect dragged_row_ui(const ImRect& place, std::string_view label, float wrap_width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float pad = style.ItemSpacing.y * 0.5f;
  ImVec2 offset(0.0f, 0.0f);
  ImVec2 pointer = ImGui::GetIO().MousePos;
  if (ImGui::IsMousePosValid(&pointer)) {
    const ImVec2 centre = place.GetCenter();
    // Whole points, so the backing's edges stay sharp.
    offset = ImVec2(IM_FLOOR(pointer.x - centre.x + 0.5f), IM_FLOOR(pointer.y - centre.y + 0.5f));
  }
  ImRect box(place.Min.x + offset.x - pad, place.Min.y + offset.y - pad,
             place.Max.x + offset.x + pad, place.Max.y + offset.y + pad);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 inside_min = viewport->Pos;
  const ImVec2 inside_max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
  // A label wider or taller than the window keeps its start in view.
  const float dx = std::max(inside_min.x - box.Min.x, std::min(inside_max.x - box.Max.x, 0.0f));
  const float dy = std::max(inside_min.y - box.Min.y, std::min(inside_max.y - box.Max.y, 0.0f));
  box.Translate(ImVec2(dx, dy));
  ImDrawList* top = ImGui::GetForegroundDrawList();
  top->AddRectFilled(box.Min, box.Max, ImGui::GetColorU32(ImGuiCol_PopupBg));
  top->AddRect(box.Min, box.Max, ImGui::GetColorU32(ImGuiCol_Border), 0.0f, 0,
               style.PopupBorderSize);
  song_row_ui(ImVec2(box.Min.x + pad, box.Min.y + pad), label, wrap_width, top);
  return box;
}

MeasuredFont current_font() {
  const ImFont* font = ImGui::GetFont();
  return MeasuredFont{font, font->Glyphs.Size, ImGui::GetFontSize()};
}

float one_line_width(std::string_view text) {
  return ImGui::GetFont()
      ->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, text.data(), text.data() + text.size())
      .x;
}

std::string_view shown_name(const Song& song, std::string& cut) {
  return visual_text(readable_text(song.name, cut));
}

// The row numbers ("{:3}. ") of the first `rows` rows measured on one line in the current
// font; they are the same for every playlist.
std::span<const float> number_widths(PlanListCache& cache, std::size_t rows) {
  const MeasuredFont font = current_font();
  if (cache.numbers_font != font) {
    cache.number_widths.clear();
    cache.numbers_font = font;
  }
  std::array<char, 32> number{};
  for (std::size_t row = cache.number_widths.size(); row < rows; ++row) {
    const auto written = fmt::format_to_n(number.data(), number.size(), "{:3}. ", row + 1);
    cache.number_widths.push_back(
        one_line_width(std::string_view(number.data(), static_cast<std::size_t>(written.size))));
  }
  return cache.number_widths;
}

// Each song's shown name measured on one line in the current font, by song position.
std::span<const float> name_widths(const PlaylistPlan& playlist, PlaylistRows& rows) {
  const MeasuredFont font = current_font();
  PlaylistSongs songs = PlaylistSongs::of(playlist);
  if (rows.names_font == font && rows.measured_songs == songs) {
    return rows.name_widths;
  }
  rows.name_widths.clear();
  rows.name_widths.reserve(playlist.songs.size());
  std::string cut;
  for (const Song& song : playlist.songs) {
    rows.name_widths.push_back(one_line_width(shown_name(song, cut)));
  }
  rows.names_font = font;
  rows.measured_songs = std::move(songs);
  return rows.name_widths;
}

// The places of the rows of the shown order wrapped at `wrap_width`, laid out again only when
// the order, the width, the font or the spacing changed: a long name wraps and makes its row
// taller, so every row is measured then. Most labels fit on one line, where the widths of the
// number and the name simply add up; a label is put together and wrapped only when it does
// not.
const RowLayout& row_layout(const PlaylistPlan& playlist, std::span<const std::size_t> shown,
                            float wrap_width, PlaylistRows& rows, PlanListCache& cache) {
  const MeasuredFont font = current_font();
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  if (rows.laid_out && rows.layout_order == rows.order.version() &&
      rows.layout_width == wrap_width && rows.layout_font == font &&
      rows.layout_spacing == spacing) {
    return rows.layout;
  }
  const std::span<const float> numbers = number_widths(cache, shown.size());
  const std::span<const float> names = name_widths(playlist, rows);
  const float line_height = ImGui::GetTextLineHeight();
  RowLayout& layout = rows.layout;
  layout.clear();
  layout.reserve(shown.size());
  std::string cut;
  for (std::size_t row = 0; row < shown.size(); ++row) {
    const std::size_t position = shown[row];
    const float one_line = numbers[row] + names[position];
    if (one_line <= wrap_width) {
      layout.add(ImVec2(IM_FLOOR(one_line + 0.99999f), line_height), spacing);
      continue;
    }
    const std::string label = song_row_label(row, shown_name(playlist.songs[position], cut));
    layout.add(ImGui::CalcTextSize(label.data(), label.data() + label.size(), false, wrap_width),
               spacing);
  }
  rows.layout_order = rows.order.version();
  rows.layout_width = wrap_width;
  rows.layout_font = font;
  rows.layout_spacing = spacing;
  rows.laid_out = true;
  return layout;
}

// A row's place is the rectangle of its label, several lines high for a long name; that is
// also the widget that senses a drag, so the label is what follows the pointer.
// `dragged` is set to the dragged label's rectangle when this row is the one being dragged;
// the row goes into `kept` while the toolkit holds it or gives it the keyboard's focus.
void song_row_drag_source(const PlaylistPlan& playlist, const ImRect& place, std::size_t row,
                          std::size_t position, float wrap_width, std::optional<ImRect>& dragged,
                          std::vector<KeptRow>& kept) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Keyed by song position, not row, so a song keeps its identity while rows move.
  const ImGuiID id =
      window->GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(position)));
  // Songs are reordered by dragging only, so a row is no stop of the keyboard's arrows: it
  // would do nothing there, and a long list would take a press per song to get through.
  if (!ImGui::ItemAdd(place, id, nullptr,
                      ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus)) {
    return;
  }
  std::string cut_name;
  const std::string label = song_row_label(row, shown_name(playlist.songs[position], cut_name));
  bool hovered = false;
  bool held = false;
  ImGui::ButtonBehavior(place, id, &hovered, &held);
  if (id == GImGui->ActiveId || id == GImGui->NavId) {
    kept.push_back(KeptRow{row, position});
  }
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    const std::string bytes = encode_drag_payload(DragPayload{playlist.folder, row});
    ImGui::SetDragDropPayload(kDragPayloadType, bytes.data(), bytes.size());
    ImGui::EndDragDropSource();
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dragged = dragged_row_ui(place, label, wrap_width);
    return;
  }
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  song_row_ui(place.Min, label, wrap_width, nullptr);
}

// The row a kept row is at now: where it was, unless a drop moved its song.
std::optional<std::size_t> row_now(const KeptRow& kept, std::span<const std::size_t> shown) {
  if (kept.row < shown.size() && shown[kept.row] == kept.position) {
    return kept.row;
  }
  const auto found = std::find(shown.begin(), shown.end(), kept.position);
  if (found == shown.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - shown.begin());
}

// The payload in the toolkit's slot when it is a song row of this playlist that is still a
// row of its list.
std::optional<DragPayload> payload_for(const PlaylistPlan& playlist) {
  const ImGuiPayload* slot = ImGui::GetDragDropPayload();
  if (slot == nullptr || !slot->IsDataType(kDragPayloadType) || slot->Data == nullptr) {
    return std::nullopt;
  }
  std::optional<DragPayload> payload = decode_drag_payload(std::string_view(
      static_cast<const char*>(slot->Data), static_cast<std::size_t>(slot->DataSize)));
  if (!payload || payload->folder != playlist.folder) {
    return std::nullopt;
  }
  // A drag that began before the plan was replaced can name a row the new list lacks.
  if (payload->from_row >= playlist.songs.size()) {
    return std::nullopt;
  }
  return payload;
}

// Draws the insertion line where the payload would drop, and moves the song when a pointer
// button is released there; true when it moved. Only the rows around the view are looked at.
bool drop_handling(PlaylistPlan& playlist, const RowLayout& layout, float list_top,
                   RowRange in_view, float left, float right,
                   const std::optional<ImRect>& dragged) {
  const std::optional<DragPayload> payload = payload_for(playlist);
  if (!payload) {
    return false;
  }
  const ImGuiIO& io = ImGui::GetIO();
  ImVec2 pointer = io.MousePos;
  if (!ImGui::IsMousePosValid(&pointer)) {
    return false;
  }
  // Under another window (the About window) the line could not be seen either.
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    return false;
  }
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const DropArea visible{clip.Min.x, clip.Max.x, clip.Min.y, clip.Max.y};
  const RowRange run = drop_run(in_view, layout.size());
  std::vector<RowExtent> rows;
  rows.reserve(run.last - run.first);
  for (std::size_t row = run.first; row < run.last; ++row) {
    rows.push_back(RowExtent{list_top + layout.top(row), list_top + layout.bottom(row)});
  }
  // The look keeps the selection stroke's colour in the drop target colour; the line is one
  // point wide.
  const float width = ui_scale();
  const std::optional<DropSpot> spot =
      visible_drop_spot_in_run(rows, run.first, left, right, visible, width, pointer.x, pointer.y);
  if (!spot) {
    return false;
  }
  // The stroke is centred half a point below the height it is given; this one covers the
  // band from the line's height down by its width.
  const float stroke_y = spot->line_y + width * 0.5f - 0.5f;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_DragDropTarget);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(left, stroke_y), ImVec2(right, stroke_y), colour,
                                      width);
  // The dragged label lies over the line; where it does, the line is painted again on top,
  // also over the smoothed edge of the label's border just outside it.
  if (dragged) {
    ImRect over(*dragged);
    over.Expand(2.0f * ui_scale());
    over.ClipWith(clip);
    ImDrawList* top = ImGui::GetForegroundDrawList();
    top->PushClipRect(over.Min, over.Max, true);
    top->AddLine(ImVec2(left, stroke_y), ImVec2(right, stroke_y), colour, width);
    top->PopClipRect();
  }
  if (!pointer_released_check(io)) {
    return false;
  }
  move_song(playlist, payload->from_row, spot->gap);
  return true;
}

void playlist_body_ui(PlaylistPlan& playlist, PlaylistRows& rows, PlanListCache& cache) {
  SortOrder chosen_order = playlist.order;
  order_row_ui(playlist.folder, chosen_order);
  apply_chosen_order(playlist, chosen_order, rows.order);

  ImGui::PushFont(text_styles().small);
  ImGui::TextUnformatted(kHint);
  ImGui::PopFont();

  const std::span<const std::size_t> shown = rows.order.positions(playlist);
  if (shown.empty()) {
    return;
  }
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = ImGui::GetContentRegionMaxAbs().x;
  const float width = right - left > 1.0f ? right - left : 1.0f;
  const RowLayout& layout = row_layout(playlist, shown, width, rows, cache);
  const float top = window->DC.CursorPos.y;
  const auto place = [&](std::size_t row) {
    const ImVec2 min(left, top + layout.top(row));
    const ImVec2 size = layout.row_size(row);
    return ImRect(min, ImVec2(min.x + size.x, min.y + size.y));
  };
  // The list takes its whole place at once; rows outside the visible part are not visited.
  ImGui::ItemSize(ImVec2(layout.widest(), layout.advance() - rows.layout_spacing), 0.0f);
  const ImRect& clip = window->ClipRect;
  const RowRange in_view = rows_in_view(layout, top, clip.Min.y, clip.Max.y);
  std::optional<ImRect> dragged;
  std::vector<KeptRow> kept;
  for (std::size_t row = in_view.first; row < in_view.last; ++row) {
    song_row_drag_source(playlist, place(row), row, shown[row], width, dragged, kept);
  }
  // The dragged row is drawn while it is scrolled out of view too, so its drag goes on; so is
  // the row with the keyboard's focus, as the toolkit keeps it.
  const ImGuiContext& g = *GImGui;
  for (const KeptRow& held : rows.kept) {
    const std::optional<std::size_t> row = row_now(held, shown);
    if (!row || (*row >= in_view.first && *row < in_view.last)) {
      continue;
    }
    const ImGuiID id =
        window->GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(held.position)));
    if (id == g.ActiveId || id == g.NavId) {
      song_row_drag_source(playlist, place(*row), *row, held.position, width, dragged, kept);
    }
  }
  rows.kept = std::move(kept);
  if (layout_observer != nullptr && *layout_observer) {
    for (std::size_t row = 0; row < layout.size(); ++row) {
      const ImRect at = place(row);
      (*layout_observer)(playlist.folder, PlanListItem::SongRow, row, at.Min, at.Max);
    }
  }
  if (drop_handling(playlist, layout, top, in_view, left, right, dragged)) {
    rows.order.forget();
  }
}

bool holds_song_payload() {
  const ImGuiPayload* slot = ImGui::GetDragDropPayload();
  return slot != nullptr && slot->IsDataType(kDragPayloadType);
}

// The toolkit's header hides everything after a "##" in its title, which a folder name may
// hold; such a title is drawn here, where the toolkit would have put it.
bool section_header_ui(ImGuiID id, const std::string& title) {
  const bool plain = title.find("##") == std::string::npos;
  const char* label = plain ? title.c_str() : "";
  const bool open = ImGui::TreeNodeBehavior(id, ImGuiTreeNodeFlags_CollapsingHeader, label,
                                            plain ? label + title.size() : label);
  if (!plain) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 at(min.x + ImGui::GetFontSize() + style.FramePadding.x * 3.0f,
                    min.y + style.FramePadding.y);
    ImGui::PushClipRect(min, max, true);
    ImGui::RenderText(at, title.data(), title.data() + title.size(), false);
    ImGui::PopClipRect();
  }
  return open;
}

// A closed section whose header row lies outside the clip rectangle draws nothing, so its
// title need not be formatted or measured.
bool is_closed_header_out_of_view(ImGuiWindow& window, ImGuiID id) {
  const bool open_pending = (GImGui->NextItemData.Flags & ImGuiNextItemDataFlags_HasOpen) != 0;
  if (open_pending || window.DC.StateStorage->GetInt(id, 0) != 0) {
    return false;
  }
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  return !ImGui::IsRectVisible(ImVec2(width, ImGui::GetFrameHeight()));
}

}  // namespace

std::string_view sort_order_label(SortOrder order) {
  switch (order) {
    case SortOrder::NameAToZ:
      return "Name (A to Z)";
    case SortOrder::NameZToA:
      return "Name (Z to A)";
    case SortOrder::NewestFirst:
      return "Date modified (newest first)";
    case SortOrder::OldestFirst:
      return "Date modified (oldest first)";
    case SortOrder::Custom:
      return "Custom";
  }
  return "Custom";
}

std::string song_row_label(std::size_t row, std::string_view name) {
  return fmt::format("{:3}. {}", row + 1, name);
}

bool pointer_released_check(const ImGuiIO& io) {
  for (bool released : io.MouseReleased) {
    if (released) {
      return true;
    }
  }
  return false;
}

void observe_plan_list_layout(const PlanListLayoutObserver* observer) {
  layout_observer = observer;
}

void playlist_plans_ui(std::vector<PlaylistPlan>& playlists, PlanListCache& cache) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const std::span<const SectionIds::Ids> ids = cache.sections.of(playlists, window->IDStack.back());
  for (std::size_t i = 0; i < playlists.size(); ++i) {
    PlaylistPlan& playlist = playlists[i];
    ImGui::PushOverrideID(ids[i].scope);
    const ImGuiID section_id = ids[i].header;
    // As taking the id from the toolkit would: a header held by the pointer stays held.
    ImGui::KeepAliveID(section_id);
    if (is_closed_header_out_of_view(*window, section_id)) {
      // Long plans hold thousands of sections: one scrolled out of view only takes its place.
      const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight());
      const ImVec2 at = window->DC.CursorPos;
      const ImRect place(at, ImVec2(at.x + size.x, at.y + size.y));
      ImGui::ItemSize(size, ImGui::GetStyle().FramePadding.y);
      ImGui::ItemAdd(place, section_id);
      observe(playlist.folder, PlanListItem::SectionHeader, 0);
      ImGui::PopID();
      continue;
    }
    std::string cut_folder;
    const std::string title =
        fmt::format("{} ({} songs)", visual_text(readable_text(playlist.folder, cut_folder)),
                    playlist.songs.size());
    const bool open = section_header_ui(section_id, title);
    observe(playlist.folder, PlanListItem::SectionHeader, 0);
    if (open) {
      PlaylistRows& rows = cache.open[i];
      rows.used = true;
      playlist_body_ui(playlist, rows, cache);
    }
    ImGui::PopID();
  }
  // What a section kept goes when it is closed (or its playlist is gone).
  for (auto entry = cache.open.begin(); entry != cache.open.end();) {
    if (entry->second.used) {
      entry->second.used = false;
      ++entry;
    } else {
      entry = cache.open.erase(entry);
    }
  }
  // The toolkit would keep a released payload for one more frame; the drag is over, so no
  // section may show a line for it any more.
  if (pointer_released_check(ImGui::GetIO()) && holds_song_payload()) {
    ImGui::ClearDragDrop();
  }
}

}  // namespace velmora
