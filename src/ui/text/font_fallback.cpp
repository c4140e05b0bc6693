/*
 * Asks fontconfig for a sorted list of fonts that match the wanted characters and families, then
 * walks that list in order and hands each character not yet placed to the first font whose
 * coverage has it. A font is kept only when the atlas builder can read it and it is not the
 * program's own family. The own family still claims its characters, so no later font takes them.
 * pattern_string and atlas_can_read read the font properties that this test needs.
 */
#include "ui/text/font_fallback.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string_view>

#include "ui/text/library_handle.hpp"

namespace velmora {
namespace {

std::string_view pattern_string(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // An absent or null property gives an empty view, so an unknown file name or format fails the
  // checks that use it.
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
    return {};
  }
  // The view points into the pattern's own storage and lasts only as long as that pattern.
  return reinterpret_cast<const char*>(value);
}

// The atlas is built with stb_truetype, which reads TrueType and CFF outlines only.
bool atlas_can_read(FcPattern* font) {
  FcBool scalable = FcFalse;
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) {
    return false;
  }
  const std::string_view format = pattern_string(font, FC_FONTFORMAT);
  return format == "TrueType" || format == "CFF";
}

}  // namespace

std::vector<FallbackFont> find_fallback_fonts(const std::vector<ImWchar>& characters,
                                              const char* own_family, const char* generic_family) {
  std::vector<FallbackFont> fonts;
  // With nothing to look for, or with fontconfig failing to start, the list is empty.
  if (characters.empty() || FcInit() != FcTrue) {
    return fonts;
  }
  LibraryHandle<FcCharSet, FcCharSetDestroy> wanted(FcCharSetCreate());
  for (const ImWchar c : characters) {
    FcCharSetAddChar(wanted.get(), c);
  }
  LibraryHandle<FcPattern, FcPatternDestroy> pattern(FcPatternCreate());
  const std::string_view own(own_family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(own_family));
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(generic_family));
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  // With trim set to FcTrue, fonts that add no coverage beyond earlier entries are dropped from
  // the sorted set. A null set means nothing matched.
  LibraryHandle<FcFontSet, FcFontSetDestroy> sorted(
      FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  if (!sorted) {
    return fonts;
  }

  // placed[k] marks character k as handed out, so each character goes to at most one font.
  std::vector<bool> placed(characters.size(), false);
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* coverage = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &coverage) != FcResultMatch) {
      continue;
    }
    // The program carries its own copy, which comes first in the atlas anyway.
    const bool is_own = pattern_string(font, FC_FAMILY) == own;
    const std::string_view file = pattern_string(font, FC_FILE);
    const bool usable = !is_own && !file.empty() && atlas_can_read(font);
    FallbackFont fallback;
    for (std::size_t k = 0; k < characters.size(); ++k) {
      if (placed[k] || !FcCharSetHasChar(coverage, characters[k])) {
        continue;
      }
      // The own family claims characters without listing them. If DejaVu Sans comes first and has
      // U+00E9, no fallback gets U+00E9.
      if (is_own || usable) {
        placed[k] = true;
      }
      if (usable) {
        fallback.characters.push_back(characters[k]);
      }
    }
    if (fallback.characters.empty()) {
      continue;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    fallback.file = std::filesystem::path(std::string(file));
    // For example, an index of 0x20001 gives face 1.
    fallback.face_index = index & 0xffff;  // the upper bits name a variable-font instance
    fonts.push_back(std::move(fallback));
  }
  return fonts;
}

}  // namespace velmora
