#include "ui/plan_list.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "playlists/song_order.hpp"
#include "ui/bidi_text.hpp"
#include "ui/drag_payload.hpp"
#include "ui/drop_target.hpp"
#include "ui/readable_text.hpp"
#include "ui/text_styles.hpp"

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

void apply_chosen_order(PlaylistPlan& playlist, SortOrder chosen_order) {
  if (chosen_order == playlist.order) {
    return;
  }
  // Freeze what is shown now, so picking Custom does not move the list.
  if (chosen_order == SortOrder::Custom && !playlist.custom_order) {
    playlist.custom_order = song_order(playlist);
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

// The size of a row's label wrapped at `wrap_width`. Most labels fit on one line, where the
// widths of the number and the name simply add up, so a long list's rows out of view are
// measured without putting their labels together; `label` is filled only when the label had
// to be wrapped.
ImVec2 song_row_size(std::size_t row, std::string_view name, float wrap_width, std::string& label) {
  std::array<char, 32> number{};
  const auto written = fmt::format_to_n(number.data(), number.size(), "{:3}. ", row + 1);
  const ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const float one_line =
      font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, number.data(), written.out).x +
      font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, name.data(), name.data() + name.size()).x;
  if (one_line <= wrap_width) {
    return ImVec2(IM_FLOOR(one_line + 0.99999f), ImGui::GetTextLineHeight());
  }
  label = song_row_label(row, name);
  return ImGui::CalcTextSize(label.data(), label.data() + label.size(), false, wrap_width);
}

// A row's place is the rectangle of its label, several lines high for a long name; that is
// also the widget that senses a drag, so the label is what follows the pointer.
// `dragged` is set to the dragged label's rectangle when this row is the one being dragged.
RowExtent song_row_drag_source(const PlaylistPlan& playlist, std::size_t row, std::size_t position,
                               float wrap_width, std::optional<ImRect>& dragged) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Keyed by song position, not row, so a song keeps its identity while rows move.
  const ImGuiID id =
      window->GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(position)));
  std::string cut_name;
  const std::string_view name = visual_text(readable_text(playlist.songs[position].name, cut_name));
  std::string label;
  const ImVec2 size = song_row_size(row, name, wrap_width, label);
  const ImVec2 min = window->DC.CursorPos;
  const ImRect place(min, ImVec2(min.x + size.x, min.y + size.y));
  ImGui::ItemSize(size, 0.0f);
  const RowExtent extent{place.Min.y, place.Max.y};
  if (layout_observer != nullptr && *layout_observer) {
    (*layout_observer)(playlist.folder, PlanListItem::SongRow, row, place.Min, place.Max);
  }
  // Rows outside the visible part cost only their layout. The dragged row is never clipped
  // away here, so its drag goes on while it is scrolled out of view.
  // Songs are reordered by dragging only, so a row is no stop of the keyboard's arrows: it
  // would do nothing there, and a long list would take a press per song to get through.
  if (!ImGui::ItemAdd(place, id, nullptr,
                      ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus)) {
    return extent;
  }
  if (label.empty()) {
    label = song_row_label(row, name);
  }
  bool hovered = false;
  bool held = false;
  ImGui::ButtonBehavior(place, id, &hovered, &held);
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    const std::string bytes = encode_drag_payload(DragPayload{playlist.folder, row});
    ImGui::SetDragDropPayload(kDragPayloadType, bytes.data(), bytes.size());
    ImGui::EndDragDropSource();
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dragged = dragged_row_ui(place, label, wrap_width);
    return extent;
  }
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  song_row_ui(place.Min, label, wrap_width, nullptr);
  return extent;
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

void drop_handling(PlaylistPlan& playlist, std::span<const RowExtent> rows, float left, float right,
                   const std::optional<ImRect>& dragged) {
  const std::optional<DragPayload> payload = payload_for(playlist);
  if (!payload) {
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  ImVec2 pointer = io.MousePos;
  if (!ImGui::IsMousePosValid(&pointer)) {
    return;
  }
  // Under another window (the About window) the line could not be seen either.
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    return;
  }
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const DropArea visible{clip.Min.x, clip.Max.x, clip.Min.y, clip.Max.y};
  // The look keeps the selection stroke's colour in the drop target colour; the line is one
  // point wide.
  const float width = ui_scale();
  const std::optional<DropSpot> spot =
      visible_drop_spot(rows, left, right, visible, width, pointer.x, pointer.y);
  if (!spot) {
    return;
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
  if (pointer_released_check(io)) {
    move_song(playlist, payload->from_row, spot->gap);
  }
}

void playlist_body_ui(PlaylistPlan& playlist) {
  SortOrder chosen_order = playlist.order;
  order_row_ui(playlist.folder, chosen_order);
  apply_chosen_order(playlist, chosen_order);

  ImGui::PushFont(text_styles().small);
  ImGui::TextUnformatted(kHint);
  ImGui::PopFont();

  const std::vector<std::size_t> displayed = song_order(playlist);
  std::vector<RowExtent> rows;
  rows.reserve(displayed.size());
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = ImGui::GetContentRegionMaxAbs().x;
  const float width = right - left > 1.0f ? right - left : 1.0f;
  std::optional<ImRect> dragged;
  for (std::size_t row = 0; row < displayed.size(); ++row) {
    rows.push_back(song_row_drag_source(playlist, row, displayed[row], width, dragged));
  }
  if (!rows.empty()) {
    drop_handling(playlist, rows, left, right, dragged);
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

void playlist_plans_ui(std::vector<PlaylistPlan>& playlists) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  for (PlaylistPlan& playlist : playlists) {
    // The id scope is the folder's raw bytes, so folders whose names hold "###" never share
    // their open state.
    ImGui::PushOverrideID(
        ImHashData(playlist.folder.data(), playlist.folder.size(), window->IDStack.back()));
    const ImGuiID section_id = window->GetID("section");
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
      playlist_body_ui(playlist);
    }
    ImGui::PopID();
  }
  // The toolkit would keep a released payload for one more frame; the drag is over, so no
  // section may show a line for it any more.
  if (pointer_released_check(ImGui::GetIO()) && holds_song_payload()) {
    ImGui::ClearDragDrop();
  }
}

}  // namespace velmora
