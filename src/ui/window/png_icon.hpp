#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playlists/expected.hpp"

namespace velmora {

// A picture as 8-bit red, green, blue and alpha bytes, rows top to bottom, alpha not
// premultiplied.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes the bytes of a PNG file. Bytes that are no picture fit for an icon are InvalidData,
// with the decoder's description of what is wrong as the text.
Expected<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace velmora
