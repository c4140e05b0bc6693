/*
 * Draws an address as a clickable link and opens addresses through GIO's default handler.
 * hyperlink_ui reserves a text-sized item, lets the toolkit's button logic decide hover and click,
 * draws the text in a link colour with an underline while hovered, and hands a click to the given
 * opener, which may be open_in_browser.
 */
#include "ui/widgets/hyperlink.hpp"

#include <string>

#include <gio/gio.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {

void hyperlink_ui(std::string_view address, const LinkOpener& open) {
  const char* begin = address.data();
  const char* end = begin + address.size();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The id hashes the address bytes, so two links with the same address in one window share an id.
  const ImGuiID id = window->GetID(begin, end);
  const ImVec2 size = ImGui::CalcTextSize(begin, end, false);
  const ImVec2 min = window->DC.CursorPos;
  const ImRect rect(min, ImVec2(min.x + size.x, min.y + size.y));
  ImGui::ItemSize(size, 0.0f);
  // A clipped item is laid out but neither drawn nor clickable.
  if (!ImGui::ItemAdd(rect, id)) {
    return;
  }
  bool hovered = false;
  bool held = false;
  const bool clicked = ImGui::ButtonBehavior(rect, id, &hovered, &held);

  // The style has no link colour; the hovered-button blue reads as one in both the dark and
  // the light style.
  ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_ButtonHovered);
  // Full opacity, as the hovered-button colour may be translucent.
  colour.w = 1.0f;
  const ImU32 link_colour = ImGui::ColorConvertFloat4ToU32(colour);
  ImGui::PushStyleColor(ImGuiCol_Text, link_colour);
  ImGui::RenderText(min, begin, end, false);
  ImGui::PopStyleColor();
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float underline_y = rect.Max.y - 1.0f;
    window->DrawList->AddLine(ImVec2(rect.Min.x, underline_y), ImVec2(rect.Max.x, underline_y),
                              link_colour, 1.0f);
  }
  // An empty opener leaves the link inert.
  if (clicked && open) {
    open(address);
  }
}

void open_in_browser(std::string_view address) {
  const std::string uri(address);
  GError* error = nullptr;
  // The error is freed only when GIO set one.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) && error != nullptr) {
    g_error_free(error);
  }
}

}  // namespace velmora
