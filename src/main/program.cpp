/*
 * Decodes the PNG icon linked into the binary, builds the window options from the program's title
 * and size, and runs the window shell until it closes. Failures go to standard error and become
 * distinct exit statuses.
 */
#include "main/program.hpp"

#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>

#include "ui/create_app.hpp"
#include "ui/window/png_icon.hpp"
#include "ui/window/window_loop.hpp"

// The embedded icon's bytes run from the first symbol up to, but not including, the second.
extern "C" const unsigned char velmora_icon_png[];
extern "C" const unsigned char velmora_icon_png_end[];

namespace velmora {
namespace {

constexpr const char* kProgramTitle = "Velmora 0.2.0";
constexpr float kWindowWidth = 640.0f;
constexpr float kWindowHeight = 720.0f;

}  // namespace

int run_program() {
  Expected<RgbaImage> icon =
      decode_png(std::span<const std::uint8_t>(velmora_icon_png, velmora_icon_png_end));
  if (!icon) {
    std::fprintf(stderr, "embedded icon is a valid PNG: %s\n", icon.error().text.c_str());
    // 101 sets a broken built-in icon apart from a window failure, which returns 1.
    return 101;
  }
  // The decoded image is moved into the options rather than copied.
  const WindowOptions options{kProgramTitle, "velmora", kWindowWidth, kWindowHeight,
                              std::move(icon.value())};
  const auto run = run_window(options, create_app);
  if (!run) {
    std::fprintf(stderr, "Error: %s\n", run.error().text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace velmora
