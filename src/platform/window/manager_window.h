#pragma once
// The manager window as the shell drives it: the window the scene is rendered into, living in the
// desktop's own window tree.
#include "player/player_port.h"

namespace window {

class ManagerWindow {
 public:
  virtual ~ManagerWindow() = default;
  virtual player::NativeWindow Native() = 0;
  virtual void Show(bool show) = 0;
  // Below every other window, or directly above the desktop environment's own desktop window.
  virtual void KeepAtBottom() = 0;
  virtual void Destroy() = 0;
};

}  // namespace window
