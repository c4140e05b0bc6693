// The real window as the program opens it, reporting after every wake-up of its loop how many
// frames it drew (each laid out, drawn and swapped) and how long they took together: one JSON
// line per wake-up on standard output. bench/window_frames.py drives it with X events.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "ui/create_app.hpp"
#include "ui/png_icon.hpp"
#include "ui/window_loop.hpp"

extern "C" const unsigned char velmora_icon_png[];
extern "C" const unsigned char velmora_icon_png_end[];

int main() {
  velmora::Expected<velmora::RgbaImage, std::string> icon =
      velmora::decode_png(std::span<const std::uint8_t>(velmora_icon_png, velmora_icon_png_end));
  if (!icon) {
    std::fprintf(stderr, "embedded icon is a valid PNG: %s\n", icon.error().c_str());
    return 101;
  }
  // The same options as the program's.
  const velmora::WindowOptions options{"Velmora 0.2.0", "velmora", 640.0f, 720.0f,
                                       std::move(icon.value())};
  const velmora::WakeObserver report = [](const velmora::WakeReport& wake) {
    std::printf("{\"frames\": %d, \"seconds\": %.6f}\n", wake.frames, wake.seconds);
    std::fflush(stdout);
  };
  velmora::observe_wakes(&report);
  const auto run = velmora::run_window(options, velmora::create_app);
  velmora::observe_wakes(nullptr);
  if (!run) {
    std::fprintf(stderr, "Error: %s\n", run.error().c_str());
    return 1;
  }
  return 0;
}
