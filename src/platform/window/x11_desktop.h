#pragma once
// The manager window on X11: a desktop-type window filling the root window (or the virtual root a
// window manager names), kept below every other window, reached by other processes through
// client messages. The user's clicks, drags and keys on it become mouse and key messages.
#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/window/manager_window.h"
#include "platform/window/message_queue.h"

namespace window {

inline constexpr char kManagerClass[] = "VLRManager";
inline constexpr char kForeignClass[] = "VLRManager_prv";

// The window the wallpaper lives in: the virtual root when the window manager has one, else the
// root window.
Window FindDesktopHost(Display* display);

// The topmost window under host (its own or inside a window manager's frame) whose WM_CLASS class
// is class_name; 0 when there is none.
Window FindWindowOfClass(Display* display, Window host, const char* class_name);

// Delivers WM_CLOSE (as the standard close request), kHideWallpaper, kShowWallpaper,
// kShowSettings or kMediaEvent to the manager window from another connection (another process,
// or the audio graph's threads).
bool SendWindowMessage(Display* display, Window target, uint32_t message);

// The monitors' rectangles relative to the root window (the whole root when the server reports
// none).
std::vector<Rect> MonitorRects(Display* display);

// Ignores protocol errors on this connection (windows of other processes may vanish at any time)
// and leaves errors of other connections to the handler installed before.
void IgnoreErrorsOn(Display* display);

class X11ManagerWindow : public ManagerWindow, public EventSource {
 public:
  // Creates it as a child of host with host's size; null on failure. Messages go to queue.
  static std::unique_ptr<X11ManagerWindow> Create(Display* display, Window host,
                                                  MessageQueue& queue);
  ~X11ManagerWindow() override;

  NativeWindow Native() override { return window_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Show(bool show) override;
  void KeepAtBottom() override;
  void Destroy() override;
  std::vector<Rect> FitToScreen() override;
  bool Pump() override;

 private:
  X11ManagerWindow(Display* display, Window host, Window window, int width, int height,
                   MessageQueue& queue);
  bool IsDesktopType(Window window);
  void Translate(const XEvent& event);
  void TranslateButton(const XButtonEvent& button, bool press);
  // Listens for the screen's own news: its size and monitors, and the screen saver.
  void WatchScreen();
  bool TranslateScreenEvent(const XEvent& event);
  void SetCovered(bool obscured, bool blanked);

  Display* display_;
  Window host_;
  Window window_;
  int width_, height_;
  MessageQueue& queue_;
  std::optional<XButtonEvent> lastPress_;
  std::map<Window, bool> desktopType_;
  int randrEvents_ = -1, saverEvents_ = -1;
  bool obscured_ = false, blanked_ = false;
  Atom wmProtocols_, wmDeleteWindow_, message_, clientListStacking_, windowType_, typeDesktop_;
};

}  // namespace window
