// Starts a program, catches the moment its window (class "velmora") is mapped and takes the
// window's picture right then, before the program can draw again:
//   velmora_first_look PROGRAM
// Prints how many of the picture's pixels are pure black, then stops the program. Exits 1
// when no window is mapped within a minute.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

bool is_velmora(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) {
    return false;
  }
  const bool same = hint.res_class != nullptr && std::strcmp(hint.res_class, "velmora") == 0;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return same;
}

void stop(pid_t child) {
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_error);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::time_t deadline = std::time(nullptr) + 60;
  while (std::time(nullptr) < deadline) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || !is_velmora(display, event.xmap.window)) {
      continue;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, event.xmap.window, &attributes);
    XImage* image = XGetImage(display, event.xmap.window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
      std::fprintf(stderr, "cannot take the window's picture\n");
      stop(child);
      return 1;
    }
    long black = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        black += (XGetPixel(image, x, y) & 0xffffff) == 0 ? 1 : 0;
      }
    }
    std::printf("%ld of %d pixels black\n", black, image->width * image->height);
    XDestroyImage(image);
    stop(child);
    return 0;
  }
  std::fprintf(stderr, "no window was mapped\n");
  stop(child);
  return 1;
}
