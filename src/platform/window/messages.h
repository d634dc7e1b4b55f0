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
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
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

// The user's input on the manager window. Mouse messages carry the keys and buttons held in
// wParam and the pointer's position in lParam (x in the low word, y above it, both signed).
// WM_KEYDOWN carries the virtual key in wParam and, where Windows would ask GetKeyState, the
// shift and control keys held in lParam.
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;

inline constexpr uintptr_t VK_RETURN = 0x0D;
inline constexpr uintptr_t VK_ESCAPE = 0x1B;
inline constexpr uintptr_t VK_END = 0x23;
inline constexpr uintptr_t VK_HOME = 0x24;
inline constexpr uintptr_t VK_LEFT = 0x25;
inline constexpr uintptr_t VK_UP = 0x26;
inline constexpr uintptr_t VK_RIGHT = 0x27;
inline constexpr uintptr_t VK_DOWN = 0x28;
inline constexpr uintptr_t VK_DELETE = 0x2E;
inline constexpr uintptr_t VK_APPS = 0x5D;  // the context-menu key
inline constexpr uintptr_t VK_F2 = 0x71;
inline constexpr uintptr_t VK_F10 = 0x79;
// Letters are their capitals ('A' to 'Z').

inline constexpr bool IsInputMessage(uint32_t message) {
  return message == WM_KEYDOWN || (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP);
}

inline constexpr intptr_t MakePointParam(int x, int y) {
  return static_cast<intptr_t>((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}
inline constexpr int PointX(intptr_t lParam) { return int16_t(uint16_t(lParam & 0xFFFF)); }
inline constexpr int PointY(intptr_t lParam) { return int16_t(uint16_t((lParam >> 16) & 0xFFFF)); }

// WM_COMMAND's wParam: the command or control id in the low word, the notification above it.
inline constexpr uintptr_t MakeCommand(uint32_t id, uint32_t notification = 0) {
  return (uintptr_t(notification & 0xFFFF) << 16) | (id & 0xFFFF);
}

}  // namespace window
