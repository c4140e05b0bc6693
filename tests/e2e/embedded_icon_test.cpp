// The icon built into the program (the same file, embedded the same way): a 256 x 256 RGBA PNG that
// the program's decoder reads.
#include <cstdint>
#include <span>

#include <gtest/gtest.h>

#include "ui/window/png_icon.hpp"

extern "C" const unsigned char velmora_shipped_icon_png[];
extern "C" const unsigned char velmora_shipped_icon_png_end[];

namespace velmora {
namespace {

std::span<const std::uint8_t> icon_bytes() {
  return {velmora_shipped_icon_png, velmora_shipped_icon_png_end};
}

TEST(EmbeddedIcon, IsAn8BitRgbaPngWithoutInterlace) {
  const auto bytes = icon_bytes();
  ASSERT_GT(bytes.size(), 33u);
  // The header chunk comes first: width, height, bit depth, colour type, ..., interlace.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 12, 4), "IHDR");
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 6);
  EXPECT_EQ(bytes[28], 0);
}

TEST(EmbeddedIcon, DecodesTo256By256StraightRgba) {
  const auto decoded = decode_png(icon_bytes());
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->width, 256);
  EXPECT_EQ(decoded->height, 256);
  ASSERT_EQ(decoded->pixels.size(), 262144u);
  const auto alpha = [&](int x, int y) { return decoded->pixels[(y * 256 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // a rounded square: the corners are clear
  EXPECT_EQ(alpha(128, 128), 255);
}

}  // namespace
}  // namespace velmora
