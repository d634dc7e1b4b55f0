#pragma once
// The manager window as the shell drives it: the window the scene is rendered into, living in the
// desktop's own window tree.
#include <cstdint>
#include <vector>

namespace window {

// A native window (an X11 Window id on Linux; 0 for none).
using NativeWindow = unsigned long;

// A rectangle in the manager window's pixels, top-left origin.
struct Rect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class ManagerWindow {
 public:
  virtual ~ManagerWindow() = default;
  virtual NativeWindow Native() = 0;
  virtual void Show(bool show) = 0;
  // Below every other window, or directly above the desktop environment's own desktop window.
  virtual void KeepAtBottom() = 0;
  virtual void Destroy() = 0;
  // Takes the size of the desktop again (after a change of resolution or of monitors) and gives
  // the monitors' rectangles inside the window: one layout of the scene each.
  virtual std::vector<Rect> FitToScreen() = 0;
};

}  // namespace window
