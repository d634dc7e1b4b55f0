#pragma once
// A mapped X11 window for the window-backend test, kept apart because Xlib's macros (None,
// Always, ...) clash with the device's state names.
#include <cstdint>
#include <memory>
#include <vector>

namespace test {

class X11Window {
 public:
  // Null when there is no display to open.
  static std::unique_ptr<X11Window> Open(uint32_t width, uint32_t height);
  ~X11Window();
  void* Display() const { return display_; }
  unsigned long Window() const { return window_; }
  // The window's pixels as R, G, B, A (A = 255), top row first.
  std::vector<uint8_t> Screenshot() const;

 private:
  X11Window() = default;
  void* display_ = nullptr;
  unsigned long window_ = 0;
  uint32_t width_ = 0, height_ = 0;
};

}  // namespace test
