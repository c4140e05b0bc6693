#include "ui/text/text_styles.hpp"

namespace velmora {
namespace {

float styles_scale = 1.0f;
TextStyles styles;

}  // namespace

void setup_text_styles(float scale) {
  styles_scale = scale;
  styles = TextStyles{};
  // Names from the headphones show in body and strong text, the About window's notices in
  // monospace; the small and heading styles only show the program's own texts.
  start_glyph_atlas({
      {BuiltInFont::Sans, kBodyTextSize * scale, GlyphUse::Names, &styles.body},
      {BuiltInFont::Sans, kSmallTextSize * scale, std::nullopt, &styles.small},
      {BuiltInFont::Sans, kHeadingTextSize * scale, std::nullopt, &styles.heading},
      {BuiltInFont::SansBold, kBodyTextSize * scale, GlyphUse::Names, &styles.strong},
      {BuiltInFont::Mono, kMonospaceTextSize * scale, GlyphUse::Monospace, &styles.mono},
  });
}

const TextStyles& text_styles() {
  return styles;
}

float ui_scale() {
  return styles_scale;
}

}  // namespace velmora
