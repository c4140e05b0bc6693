#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "playlists/expected.hpp"

namespace velmora {

// A font of its own holding only what draws the given characters of one face of a font file
// (collections hold several faces): the same outlines and metrics, a small part of the bytes.
// The file is mapped, not read, so a large font costs only the pages the subset touches. Gives
// an error when the file cannot be opened, has no such face or is no font the subsetter reads.
Expected<std::string> subset_font(const std::filesystem::path& file, int face_index,
                                  const std::vector<ImWchar>& characters);

}  // namespace velmora
