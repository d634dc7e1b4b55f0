// Reads a rectangle of a window's pixels from the X server and prints the brightest channel
// value and the mean of all channels (0..255): "window_probe WINDOW X Y WIDTH HEIGHT".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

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
  double sum = 0;
  for (unsigned j = 0; j < height; ++j) {
    for (unsigned i = 0; i < width; ++i) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(i), static_cast<int>(j));
      for (int shift : {0, 8, 16}) {
        const unsigned value = (pixel >> shift) & 0xFF;
        if (value > brightest) brightest = value;
        sum += value;
      }
    }
  }
  std::printf("%u %.1f\n", brightest, sum / (3.0 * width * height));
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
