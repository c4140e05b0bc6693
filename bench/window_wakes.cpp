// The real program, reporting after every wake-up of its window's loop how many frames it
// laid out, how many of them it drew and swapped, how long they took together and how long
// until the first was on screen: one JSON line per wake-up on standard output.
// bench/window_frames.py drives it with X events, as does an end-to-end test.
#include <cstdio>

#include "main/program.hpp"
#include "ui/window/window_loop.hpp"

int main() {
  const velmora::WakeObserver report = [](const velmora::WakeReport& wake) {
    std::printf("{\"frames\": %d, \"shown\": %d, \"seconds\": %.6f, \"first_shown\": %.6f}\n",
                wake.frames, wake.shown, wake.seconds, wake.seconds_to_first_shown);
    std::fflush(stdout);
  };
  velmora::observe_wakes(&report);
  const int status = velmora::run_program();
  velmora::observe_wakes(nullptr);
  return status;
}
