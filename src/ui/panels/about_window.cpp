/*
 * Draws the About window's body: a heading, the product link and a disclaimer, then a scrolling
 * child area that fills the rest of the window and holds the two collapsible licence sections.
 */
#include "ui/panels/about_window.hpp"

#include <imgui.h>

#include "ui/panels/license_text.hpp"
#include "ui/text/text_styles.hpp"

namespace velmora {

void about_window_ui(WrappedTextLayout& notices) {
  // Passes open_in_browser, so the two-argument form does all the drawing.
  about_window_ui(notices, open_in_browser);
}

void about_window_ui(WrappedTextLayout& notices, const LinkOpener& open) {
  ImGui::PushFont(text_styles().heading);
  ImGui::TextUnformatted("Velmora 0.2.0");
  ImGui::PopFont();
  hyperlink_ui(kProductPage, open);
  ImGui::TextUnformatted("Not affiliated with, endorsed by, or supported by Suunto");
  ImGui::Dummy(ImVec2(0.0f, 8.0f * ui_scale()));
  // A zero size fills the rest of the window; children scroll vertically only by default.
  if (ImGui::BeginChild("licenses", ImVec2(0.0f, 0.0f))) {
    license_sections_ui(notices);
  }
  // Called whether or not BeginChild returned true, as the toolkit requires.
  ImGui::EndChild();
}

void license_sections_ui(WrappedTextLayout& notices) {
  if (ImGui::CollapsingHeader("License")) {
    license_text_ui();
  }
  if (ImGui::CollapsingHeader("Third-party licenses")) {
    third_party_licenses_ui(notices);
  }
}

}  // namespace velmora
