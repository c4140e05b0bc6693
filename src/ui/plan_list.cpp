#include "ui/plan_list.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "playlists/song_order.hpp"
#include "ui/bidi_text.hpp"
#include "ui/drag_payload.hpp"
#include "ui/drop_target.hpp"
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

// The dragged row's label alone is painted on top of everything, with no background, so the
// insertion line beside the pointer stays visible; its centre is under the pointer while its
// place in the list stays empty.
void dragged_row_ui(const ImRect& place, std::string_view label, float wrap_width) {
  ImVec2 offset(0.0f, 0.0f);
  ImVec2 pointer = ImGui::GetIO().MousePos;
  if (ImGui::IsMousePosValid(&pointer)) {
    const ImVec2 centre = place.GetCenter();
    offset = ImVec2(pointer.x - centre.x, pointer.y - centre.y);
  }
  const ImVec2 at(place.Min.x + offset.x, place.Min.y + offset.y);
  song_row_ui(at, label, wrap_width, ImGui::GetForegroundDrawList());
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
RowExtent song_row_drag_source(const PlaylistPlan& playlist, std::size_t row, std::size_t position,
                               float wrap_width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Keyed by song position, not row, so a song keeps its identity while rows move.
  const ImGuiID id =
      window->GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(position)));
  const std::string_view name = visual_text(playlist.songs[position].name);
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
  if (!ImGui::ItemAdd(place, id)) {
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
    dragged_row_ui(place, label, wrap_width);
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

void drop_handling(PlaylistPlan& playlist, std::span<const RowExtent> rows, float left,
                   float right) {
  const std::optional<DragPayload> payload = payload_for(playlist);
  if (!payload) {
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  ImVec2 pointer = io.MousePos;
  if (!ImGui::IsMousePosValid(&pointer)) {
    return;
  }
  if (!drop_area_contains(drop_area(left, right, rows), pointer.x, pointer.y)) {
    return;
  }
  const std::size_t gap = drop_gap(rows, pointer.y);
  const float line_y = insertion_line_y(rows, gap);
  // The look keeps the selection stroke's colour in the drop target colour; the line is one
  // point wide.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(left, line_y), ImVec2(right, line_y),
                                      ImGui::GetColorU32(ImGuiCol_DragDropTarget), ui_scale());
  if (pointer_released_check(io)) {
    move_song(playlist, payload->from_row, gap);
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
  for (std::size_t row = 0; row < displayed.size(); ++row) {
    rows.push_back(song_row_drag_source(playlist, row, displayed[row], width));
  }
  if (!rows.empty()) {
    drop_handling(playlist, rows, left, right);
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
    const std::string title =
        fmt::format("{} ({} songs)", visual_text(playlist.folder), playlist.songs.size());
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
