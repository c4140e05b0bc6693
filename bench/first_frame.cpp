// Starts the program and reports, from outside, when its window first shows a drawn frame
// and how much memory the process then holds:
//   first_frame PROGRAM
// Run it on an X display (Xvfb). Prints one JSON object: seconds from exec to the map of the
// window whose class is "velmora" (mapped_s) and to the first moment the top of the mapped
// window is not one plain colour (drawn_s: an empty or black window is one colour, a drawn
// frame holds text there), then, once the process has used no CPU for a whole second, its peak and
// current resident memory (VmHWM, VmRSS). The program is then stopped. Exits 1 with {"error": ...}
// when no window shows up in time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWindowDeadline = std::chrono::seconds(60);
constexpr auto kSettleDeadline = std::chrono::seconds(30);
constexpr auto kQuiet = std::chrono::seconds(1);

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool has_class(Display* display, Window window, const char* wanted) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) {
    return false;
  }
  const bool same = hint.res_class != nullptr && std::strcmp(hint.res_class, wanted) == 0;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return same;
}

// Scheduler run time of every thread of the process, in nanoseconds.
long long run_time_ns(pid_t pid) {
  long long total = 0;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) {
      total += ns;
    }
  }
  return total;
}

long status_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      return std::stol(line.substr(prefix.size()));
    }
  }
  return -1;
}

// Whether the window's picture holds more than one colour.
bool drawn(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return false;
  }
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < image->height && !varied; ++y) {
    for (int x = 0; x < image->width && !varied; ++x) {
      varied = XGetPixel(image, x, y) != first;
    }
  }
  XDestroyImage(image);
  return varied;
}

// Waits for the next X event until the deadline; false when none came.
bool next_event(Display* display, XEvent& event, Clock::time_point deadline) {
  while (XPending(display) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
  }
  XNextEvent(display, &event);
  return true;
}

// Windows may be gone, or input-only, by the time they are watched; such refusals are no
// reason to stop.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

int report_error(const char* text, pid_t child) {
  std::printf("{\"error\": \"%s\"}\n", text);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: first_frame PROGRAM\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return report_error("cannot open the display", 0);
  }
  XSetErrorHandler(ignore_x_error);
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    return report_error("cannot fork", 0);
  }
  if (child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }

  Window shown = 0;
  const Clock::time_point deadline = start + kWindowDeadline;
  XEvent event;
  while (shown == 0) {
    if (!next_event(display, event, deadline)) {
      return report_error("no window appeared", child);
    }
    if (event.type == MapNotify && has_class(display, event.xmap.window, "velmora")) {
      shown = event.xmap.window;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      return report_error("the program ended before its window was shown", 0);
    }
  }
  const double mapped_s = seconds_since(start);
  // The top of the window always holds text (the headphones row); a strip of it is quick to
  // fetch, so the watching barely slows the X server down.
  XWindowAttributes attributes;
  XGetWindowAttributes(display, shown, &attributes);
  while (!drawn(display, shown, attributes.width, std::min(attributes.height, 48))) {
    if (Clock::now() > deadline) {
      return report_error("the window was never drawn", child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double drawn_s = seconds_since(start);

  // Settled once a whole second passes without CPU use.
  long long last = run_time_ns(child);
  Clock::time_point quiet_since = Clock::now();
  const Clock::time_point settle_deadline = Clock::now() + kSettleDeadline;
  while (Clock::now() - quiet_since < kQuiet && Clock::now() < settle_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long long now = run_time_ns(child);
    if (now - last > 2'000'000) {
      last = now;
      quiet_since = Clock::now();
    }
  }
  const double settled_s = seconds_since(start);
  const long hwm = status_kib(child, "VmHWM");
  const long rss = status_kib(child, "VmRSS");
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::printf(
      "{\"mapped_s\": %.4f, \"drawn_s\": %.4f, \"settled_s\": %.3f, \"hwm_kib\": %ld, "
      "\"rss_kib\": %ld}\n",
      mapped_s, drawn_s, settled_s, hwm, rss);
  XCloseDisplay(display);
  return 0;
}
