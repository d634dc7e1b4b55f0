// Reads a rectangle of a window's pixels from the X server and prints the brightest channel
// value, the mean of all channels, and the means of red, green and blue (0..255):
// "window_probe WINDOW X Y WIDTH HEIGHT".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: window_probe WINDOW X Y WIDTH HEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_probe: no display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const unsigned width = std::strtoul(argv[4], nullptr, 0),
                 height = std::strtoul(argv[5], nullptr, 0);
  XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "window_probe: cannot read the window\n");
    return 1;
  }
  unsigned brightest = 0;
  double channel[3] = {0, 0, 0};  // red, green, blue
  for (unsigned j = 0; j < height; ++j) {
    for (unsigned i = 0; i < width; ++i) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(i), static_cast<int>(j));
      for (int c = 0; c < 3; ++c) {
        const unsigned value = (pixel >> (16 - 8 * c)) & 0xFF;
        if (value > brightest) brightest = value;
        channel[c] += value;
      }
    }
  }
  const double count = static_cast<double>(width) * height;
  std::printf("%u %.1f %.0f %.0f %.0f\n", brightest,
              (channel[0] + channel[1] + channel[2]) / (3.0 * count), channel[0] / count,
              channel[1] / count, channel[2] / count);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
