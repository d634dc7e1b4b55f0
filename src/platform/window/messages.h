#pragma once
// Window messages of the manager window, with the numbers other programs use to reach it.
#include <cstdint>

namespace window {

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// The tray icon's callback message, and the two messages other programs send to hide and show
// the wallpaper.
inline constexpr uint32_t kTrayNotify = WM_USER + 1;
inline constexpr uint32_t kHideWallpaper = WM_USER + 2;
inline constexpr uint32_t kShowWallpaper = WM_USER + 3;
// The window system's news for the manager window: wParam 1 when nothing of it can be seen on
// any monitor (covered by other windows, or the screen blanked or locked), 0 when some shows.
inline constexpr uint32_t kCoverageChanged = WM_USER + 4;
// Asks the running copy to show its settings dialog (when no tray icon can).
inline constexpr uint32_t kShowSettings = WM_USER + 5;
// Sent by the audio graph when a track ends.
inline constexpr uint32_t kMediaEvent = WM_APP;

inline constexpr uintptr_t kFrameTimer = 1;

// WM_COMMAND's wParam: the command or control id in the low word, the notification above it.
inline constexpr uintptr_t MakeCommand(uint32_t id, uint32_t notification = 0) {
  return (uintptr_t(notification & 0xFFFF) << 16) | (id & 0xFFFF);
}

}  // namespace window
