#include "ui/window/png_icon.hpp"

#include <png.h>

#include <cstring>
#include <string>
#include <utility>

namespace velmora {
namespace {

// A picture larger than this is not an icon; refusing it keeps a broken header from asking
// for gigabytes.
constexpr png_uint_32 kMaxSide = 4096;

FileError invalid_picture(std::string text) {
  return FileError{ErrorKind::InvalidData, std::move(text)};
}

// Frees the decoder's state on the way out.
FileError decoder_failure(png_image& image) {
  FileError error =
      invalid_picture(image.message[0] != '\0' ? std::string(image.message) : "unknown error");
  png_image_free(&image);
  return error;
}

}  // namespace

Expected<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return decoder_failure(image);
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return invalid_picture("picture too large for an icon");
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    return decoder_failure(image);
  }
  return decoded;
}

}  // namespace velmora
