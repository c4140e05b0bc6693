/*
 * Decodes PNG bytes into an RGBA picture through libpng's simplified API. The header is read first
 * and the size checked; then the pixels are read into a buffer sized for RGBA output. Each failure
 * frees the png_image and returns either the decoder's message or a message of its own.
 */
#include "ui/png_icon.hpp"

#include <png.h>

#include <cstring>

namespace velmora {
namespace {

// A picture larger than this is not an icon; refusing it keeps a broken header from asking
// for gigabytes.
constexpr png_uint_32 kMaxSide = 4096;

std::string decoder_message(const png_image& image) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string("unknown error");
}

}  // namespace

Expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string message = decoder_message(image);
    png_image_free(&image);
    return message;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return std::string("picture too large for an icon");
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE reads the format set just above, so it counts four bytes per pixel; a 4096 by
  // 4096 picture takes 64 MiB.
  decoded.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    std::string message = decoder_message(image);
    png_image_free(&image);
    return message;
  }
  return decoded;
}

}  // namespace velmora
