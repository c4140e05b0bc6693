#pragma once

#include <filesystem>
#include <vector>

#include <imgui.h>

namespace velmora {

// A system font that can draw some of the characters asked for: its file, the face inside
// the file (collections hold several) and the characters it was chosen for.
struct FallbackFont {
  std::filesystem::path file;
  int face_index = 0;
  std::vector<ImWchar> characters;  // ascending
};

// Asks fontconfig for system fonts that draw the given characters (ascending, no repeats),
// preferring own_family, then generic_family. Each character goes to the first font in fontconfig's
// order of preference that has it; characters that own_family draws itself (the program
// carries that font), or that no usable font has, go nowhere.
std::vector<FallbackFont> find_fallback_fonts(const std::vector<ImWchar>& characters,
                                              const char* own_family = "DejaVu Sans",
                                              const char* generic_family = "sans-serif");

}  // namespace velmora
