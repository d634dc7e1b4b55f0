/*
 * Opens a mapped X11 window and reads its pixels back for tests. Open returns only after the first
 * Expose, so the window is on screen before callers draw into it. The display connection and the
 * window live until the destructor destroys the window and closes the connection. Screenshot syncs
 * with the server, then copies the window into tightly packed RGBA.
 */
#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace test {

std::unique_ptr<X11Window> X11Window::Open(uint32_t width, uint32_t height) {
  const char* name = std::getenv("DISPLAY");
  // An unset or empty DISPLAY gives null, so callers can skip instead of failing.
  if (!name || !*name) return nullptr;
  ::Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  ::Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, width, height, 0, 0, 0);
  XSelectInput(dpy, win, ExposureMask);
  XMapWindow(dpy, win);
  XEvent ev;
  // Blocks until the first Expose; any other events before it are read and dropped.
  do XNextEvent(dpy, &ev);
  while (ev.type != Expose);
  std::unique_ptr<X11Window> w(new X11Window);
  w->display_ = dpy;
  w->window_ = win;
  w->width_ = width;
  w->height_ = height;
  return w;
}

X11Window::~X11Window() {
  auto* dpy = static_cast<::Display*>(display_);
  XDestroyWindow(dpy, window_);
  XCloseDisplay(dpy);
}

std::vector<uint8_t> X11Window::Screenshot() const {
  auto* dpy = static_cast<::Display*>(display_);
  // Waits until the server has handled every pending request, so the image holds the latest
  // drawing.
  XSync(dpy, False);
  std::vector<uint8_t> rgba;
  XImage* shot = XGetImage(dpy, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
  // On failure the vector comes back empty, which callers detect by its size.
  if (!shot) return rgba;
  rgba.resize(size_t(width_) * height_ * 4);
  for (uint32_t y = 0; y < height_; ++y)
    for (uint32_t x = 0; x < width_; ++x) {
      unsigned long p = XGetPixel(shot, int(x), int(y));
      uint8_t* o = &rgba[(size_t(y) * width_ + x) * 4];
      // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of the pixel value.
      o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p), o[3] = 255;
    }
  XDestroyImage(shot);
  return rgba;
}

}  // namespace test
