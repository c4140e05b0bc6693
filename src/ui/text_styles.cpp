/*
 * Holds the program's single TextStyles, filled by setup_text_styles and read back through
 * text_styles.
 */
#include "ui/text_styles.hpp"

namespace velmora {
namespace {

TextStyles styles;

}  // namespace

void setup_text_styles() {
  ImFont* font = ImGui::GetIO().Fonts->AddFontDefault();
  // Every style gets the same default font; the earlier error colour is kept.
  styles = TextStyles{font, font, font, font, font, styles.error_color};
}

const TextStyles& text_styles() {
  return styles;
}

}  // namespace velmora
