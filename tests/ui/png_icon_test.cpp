/*
 * Checks decode_png against PNGs written by libpng's simplified writer: a straight RGBA image must
 * come back byte for byte, a greyscale one must be widened to RGBA, and each of several broken or
 * oversized byte streams must be refused as InvalidData with a message. The encode helper serves
 * both the round-trip tests and the generators of the broken cases, whose bytes are built once
 * when the parameter list is instantiated.
 */
#include "ui/window/png_icon.hpp"

#include <png.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Encodes pixels as a PNG of the given format with libpng's writer.
std::vector<std::uint8_t> encode(int width, int height, png_uint_32 format,
                                 const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  png_alloc_size_t size = 0;
  // With a null buffer, libpng only reports the byte count it needs in size; the second call then
  // writes into a buffer of that size. A row stride of 0 lets libpng derive tightly packed rows
  // from the width and format.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
  // Shrinks the buffer to the count the writing call reports, so no trailing bytes reach the
  // decoder.
  bytes.resize(size);
  return bytes;
}

TEST(DecodePng, GivesStraightRgbaRowsTopToBottom) {
  // Two pixels: opaque red, then half-transparent green (not premultiplied).
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 200, 0, 128};
  const auto decoded = decode_png(encode(2, 1, PNG_FORMAT_RGBA, rgba));
  // gtest builds the streamed message only when the assertion fails, so error() is read only for a
  // failed decode.
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->width, 2);
  EXPECT_EQ(decoded->height, 1);
  // Exact equality with the input shows the 200 of the half-transparent green stays 200, which
  // premultiplying by alpha 128 would have lowered.
  EXPECT_EQ(decoded->pixels, rgba);
}

TEST(DecodePng, ConvertsOtherColourTypesToRgba) {
  // A 1×2 grey image: each grey byte g becomes g, g, g, 255, with the top row (10) first and then
  // 250.
  const auto decoded = decode_png(encode(1, 2, PNG_FORMAT_GRAY, {10, 250}));
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{10, 10, 10, 255, 250, 250, 250, 255}));
}

struct BrokenCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // Lets gtest print the case's name in test output instead of dumping its byte vector.
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class BrokenPng : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPng, IsRefusedAsInvalidDataWithADescription) {
  const auto decoded = decode_png(GetParam().bytes);
  ASSERT_FALSE(decoded);
  // Every case must fail with this kind, so a decoder that fails for another reason still breaks
  // the test.
  EXPECT_EQ(decoded.error().kind, ErrorKind::InvalidData);
  EXPECT_FALSE(decoded.error().text.empty());
}

std::vector<std::uint8_t> truncated() {
  auto bytes = encode(4, 4, PNG_FORMAT_RGBA, std::vector<std::uint8_t>(64, 7));
  // Keeps only the first half of the encoded stream, so the decoder runs out of bytes partway
  // through.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

std::vector<std::uint8_t> corrupt_header() {
  auto bytes = encode(4, 4, PNG_FORMAT_RGBA, std::vector<std::uint8_t>(64, 7));
  bytes[18] ^= 0xff;  // inside IHDR, so its checksum no longer holds
  return bytes;
}

// A well-formed picture, but no icon: the decoder would give it the memory it asks for.
std::vector<std::uint8_t> wider_than_an_icon() {
  // One byte per grey pixel, so 4097 pixels need exactly 4097 bytes of input.
  return encode(4097, 1, PNG_FORMAT_GRAY, std::vector<std::uint8_t>(4097, 7));
}

// The last argument names each instance after its case, giving test names such as
// Bytes/BrokenPng.IsRefusedAsInvalidDataWithADescription/empty.
INSTANTIATE_TEST_SUITE_P(Bytes, BrokenPng,
                         ::testing::Values(BrokenCase{"empty", {}},
                                           BrokenCase{"not_a_png",
                                                      {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
                                           BrokenCase{"truncated", truncated()},
                                           BrokenCase{"corrupt_header", corrupt_header()},
                                           BrokenCase{"wider_than_an_icon", wider_than_an_icon()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
