// The real program, reporting after every wake-up of its window's loop how many frames it
// drew (each laid out, drawn and swapped) and how long they took together: one JSON line per
// wake-up on standard output. bench/window_frames.py drives it with X events.
#include <cstdio>

#include "main/program.hpp"
#include "ui/window_loop.hpp"

int main() {
  const velmora::WakeObserver report = [](const velmora::WakeReport& wake) {
    std::printf("{\"frames\": %d, \"seconds\": %.6f}\n", wake.frames, wake.seconds);
    std::fflush(stdout);
  };
  velmora::observe_wakes(&report);
  const int status = velmora::run_program();
  velmora::observe_wakes(nullptr);
  return status;
}
