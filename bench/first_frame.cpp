// Starts a program and reports how long it takes until its first frame shows on the X screen:
// the screen's centre pixel is polled until it is no longer what it was before the start.
//   first_frame PROGRAM [ARGS...]      (prints milliseconds; the program keeps running, its pid
//                                       is printed on the second line)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double Seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

unsigned long CentrePixel(Display* display) {
  const Window root = DefaultRootWindow(display);
  const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
  const int y = DisplayHeight(display, DefaultScreen(display)) / 2;
  XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_frame PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: no display\n");
    return 1;
  }
  const unsigned long before = CentrePixel(display);
  const double start = Seconds();
  const pid_t pid = fork();
  if (pid == 0) {
    // The caller reads our answer to its end: the program must not hold our output open.
    freopen("/dev/null", "w", stdout);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  while (Seconds() - start < 30) {
    const unsigned long now = CentrePixel(display);
    if (now != before && (now & 0xFFFFFF) != 0) {
      std::printf("%.0f\n%d\n", (Seconds() - start) * 1e3, int(pid));
      return 0;
    }
    usleep(2000);
  }
  std::fprintf(stderr, "first_frame: nothing showed within 30 s\n");
  std::printf("-1\n%d\n", int(pid));
  return 1;
}
