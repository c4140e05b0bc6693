#pragma once

#include <functional>
#include <string>

#include "playlists/expected.hpp"
#include "ui/app.hpp"
#include "ui/window/frame_settling.hpp"
#include "ui/window/png_icon.hpp"

namespace velmora {

struct WindowOptions {
  std::string title;
  std::string app_id;  // the X11 class and instance name
  float width = 0.0f;  // inner size in points; multiplied by the monitor's content scale
  float height = 0.0f;
  RgbaImage icon;
};

using WakeObserver = std::function<void(const WakeReport&)>;
// Makes the window loop tell observer about every wake-up from now on; null stops it. For
// the benchmarks, which run the real loop; the program itself never sets one.
void observe_wakes(const WakeObserver* observer);

// Opens the one window, asks create_application for the state once the window exists, and
// draws frames with update() until the user closes it. Frames are drawn only after events,
// and only as many as the toolkit needs to settle, so an idle window costs nothing. Fails
// with a text naming the step when the window system, the window or its renderer cannot be
// set up.
Status run_window(const WindowOptions& options, const std::function<App()>& create_application);

}  // namespace velmora
