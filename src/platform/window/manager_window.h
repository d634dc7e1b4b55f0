#pragma once
// The manager window as the shell drives it: the window the scene is rendered into, living in the
// desktop's own window tree.
namespace window {

// A native window (an X11 Window id on Linux; 0 for none).
using NativeWindow = unsigned long;

class ManagerWindow {
 public:
  virtual ~ManagerWindow() = default;
  virtual NativeWindow Native() = 0;
  virtual void Show(bool show) = 0;
  // Below every other window, or directly above the desktop environment's own desktop window.
  virtual void KeepAtBottom() = 0;
  virtual void Destroy() = 0;
};

}  // namespace window
