/*
 * Places the manager window in the X11 desktop tree and turns the X server's events into the
 * queue's window messages. FindDesktopHost picks the virtual root or the root window, and Create
 * makes an undecorated window there that covers the host, is typed as a desktop and appears on all
 * desktops. Pump drains the connection into Translate. Translate first takes RandR, root-configure
 * and screen-saver events, then posts mouse, key, paint, close and private messages for the window
 * itself. Visibility and screen-saver state merge into one coverage flag that is posted only when
 * it changes, and KeepAtBottom restacks the window using the window manager's stacking list.
 */
#include "platform/window/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace window {
namespace {

// Carries a window message to the manager window: l[0] is the message number.
constexpr char kMessageAtom[] = "SCENEPORTER_WINDOW_MESSAGE";

// The display whose errors QuietErrorHandler swallows, and the handler that was installed before
// it, which gets the errors of every other display.
Display* g_quiet_display = nullptr;
XErrorHandler g_previous_handler = nullptr;

// Returns 0, ignoring the error, for the quiet display, and also when there is no earlier handler
// to pass the error to.
int QuietErrorHandler(Display* display, XErrorEvent* error) {
  if (display == g_quiet_display || g_previous_handler == nullptr) return 0;
  return g_previous_handler(display, error);
}

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A property holding 32-bit items (windows, atoms, cardinals), as longs.
std::vector<unsigned long> ReadList(Display* display, Window window, Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format,
                         &count, &remaining, &data) == Success &&
      data != nullptr) {
    if (actual_type == type && format == 32) {
      auto* values = reinterpret_cast<unsigned long*>(data);
      items.assign(values, values + count);
    }
  }
  if (data) XFree(data);
  return items;
}

// Empty when the query fails; the Xlib array is copied and freed.
std::vector<Window> Children(Display* display, Window parent) {
  Window root = 0, unused = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, parent, &root, &unused, &children, &count) && children) {
    list.assign(children, children + count);  // bottom to top
  }
  if (children) XFree(children);
  return list;
}

// Compares only the class part of WM_CLASS, not the instance name. Both strings Xlib returns are
// freed whatever the result.
bool HasClass(Display* display, Window window, const char* class_name) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool match = hint.res_class && std::strcmp(hint.res_class, class_name) == 0;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

// Looks at the topmost child first. With depth 2 it inspects children, grandchildren and
// great-grandchildren of parent, depth-first. It returns the first match in that order, or 0 when
// none matches.
Window SearchClass(Display* display, Window parent, const char* class_name, int depth) {
  auto children = Children(display, parent);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (HasClass(display, *it, class_name)) return *it;
    // A window manager's frame holds the client one or two levels down.
    if (depth > 0) {
      if (Window inside = SearchClass(display, *it, class_name, depth - 1)) return inside;
    }
  }
  return 0;
}

// Replaces the property with the named atoms, as type ATOM in format 32.
void SetAtoms(Display* display, Window window, const char* property, std::vector<const char*> names) {
  std::vector<Atom> atoms;
  for (const char* name : names) atoms.push_back(Intern(display, name));
  XChangeProperty(display, window, Intern(display, property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

}  // namespace

// Only active RandR monitors count, and ones with zero size are skipped. Without RandR, or with no
// usable monitor, the result is one rectangle covering the default screen, so it is never empty.
std::vector<Rect> MonitorRects(Display* display) {
  const Window root = DefaultRootWindow(display);
  std::vector<Rect> rects;
  int event_base = 0, error_base = 0, count = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.width > 0 && m.height > 0) {
          rects.push_back(
              {m.x, m.y, static_cast<uint32_t>(m.width), static_cast<uint32_t>(m.height)});
        }
      }
      XRRFreeMonitors(monitors);
    }
  }
  if (rects.empty()) {
    rects.push_back({0, 0, static_cast<uint32_t>(DisplayWidth(display, DefaultScreen(display))),
                     static_cast<uint32_t>(DisplayHeight(display, DefaultScreen(display)))});
  }
  return rects;
}

// The earlier handler is kept only when it is not QuietErrorHandler itself, so a second call
// cannot make the handler forward to itself. A later call moves the quiet display to the new one.
void IgnoreErrorsOn(Display* display) {
  g_quiet_display = display;
  XErrorHandler previous = XSetErrorHandler(QuietErrorHandler);
  if (previous != QuietErrorHandler) g_previous_handler = previous;
}

// With _NET_VIRTUAL_ROOTS = {A, B}, a current desktop of 1 gives B; an out-of-range desktop of 5,
// or a missing _NET_CURRENT_DESKTOP (taken as 0), gives A.
Window FindDesktopHost(Display* display) {
  const Window root = DefaultRootWindow(display);
  // Window managers with virtual roots name them: per desktop, or on the root's children.
  auto roots = ReadList(display, root, Intern(display, "_NET_VIRTUAL_ROOTS"), XA_WINDOW);
  if (!roots.empty()) {
    auto current = ReadList(display, root, Intern(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    const size_t desktop = current.empty() ? 0 : current[0];
    return desktop < roots.size() ? roots[desktop] : roots[0];
  }
  // Next come __SWM_VROOT-style window managers: the first child of the root, from the bottom,
  // whose property names a nonzero window wins.
  const Atom swm_vroot = Intern(display, "__SWM_VROOT");
  for (Window child : Children(display, root)) {
    auto vroot = ReadList(display, child, swm_vroot, XA_WINDOW);
    if (!vroot.empty() && vroot[0] != 0) return vroot[0];
  }
  return root;
}

// When the host is the root, the stacking list is searched from the top. If it holds no match, the
// tree walk still runs, so windows the window manager does not list are found too.
Window FindWindowOfClass(Display* display, Window host, const char* class_name) {
  // The window manager's list of its clients answers at once; unmanaged windows need the walk.
  const Window root = DefaultRootWindow(display);
  if (host == root) {
    auto clients = ReadList(display, root, Intern(display, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
      if (HasClass(display, *it, class_name)) return *it;
    }
  }
  return SearchClass(display, host, class_name, 2);
}

// WM_CLOSE travels as the standard WM_DELETE_WINDOW protocol message, so any window that takes
// that protocol closes. Other numbers ride in l[0] of the private atom, which Translate accepts
// only for a few numbers. True only means Xlib accepted the event, not that the target acted on
// it.
bool SendWindowMessage(Display* display, Window target, uint32_t message) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.format = 32;
  if (message == WM_CLOSE) {
    event.xclient.message_type = Intern(display, "WM_PROTOCOLS");
    event.xclient.data.l[0] = static_cast<long>(Intern(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
  } else {
    event.xclient.message_type = Intern(display, kMessageAtom);
    event.xclient.data.l[0] = static_cast<long>(message);
  }
  const bool sent = XSendEvent(display, target, False, NoEventMask, &event) != 0;
  XFlush(display);
  return sent;
}

std::unique_ptr<X11ManagerWindow> X11ManagerWindow::Create(Display* display, Window host,
                                                           MessageQueue& queue) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  // Null when the host's geometry cannot be read or the window cannot be created. The window takes
  // the host's size at this moment; FitToScreen follows later changes.
  if (!XGetGeometry(display, host, &root, &x, &y, &width, &height, &border, &depth)) return nullptr;

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the player paints every pixel
  // Pointer motion only while a button is held: drags and rubber bands, nothing while the
  // pointer merely passes over the desktop. Visibility tells when other windows cover all of it.
  attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                          ButtonMotionMask | KeyPressMask | VisibilityChangeMask;
  // Placed at 0,0 inside the host with the host's depth and visual, so it covers the host exactly.
  const Window window =
      XCreateWindow(display, host, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  if (window == 0) return nullptr;

  // The class and the title are both kManagerClass, so a HasClass search for that class finds this
  // window.
  XClassHint hint{const_cast<char*>(kManagerClass), const_cast<char*>(kManagerClass)};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, kManagerClass);
  // Minimum and maximum equal the current size, so a window manager has no room to resize the
  // window; USPosition asks it to keep the given place.
  XSizeHints size{};
  size.flags = USPosition | USSize | PMinSize | PMaxSize;
  size.width = size.min_width = size.max_width = static_cast<int>(width);
  size.height = size.min_height = size.max_height = static_cast<int>(height);
  XSetWMNormalHints(display, window, &size);
  XWMHints wm_hints{};
  // It takes the keyboard when clicked, as a desktop does: the icons answer keys.
  wm_hints.flags = InputHint;
  wm_hints.input = True;
  XSetWMHints(display, window, &wm_hints);

  // Desktop type plus sticky, below and skip-taskbar/pager states keep window managers from
  // treating it as an ordinary application window.
  SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
  SetAtoms(display, window, "_NET_WM_STATE",
           {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_STATE_SKIP_PAGER"});
  // By the EWMH convention, 0xFFFFFFFF on _NET_WM_DESKTOP means every desktop.
  long all_desktops = 0xFFFFFFFF;
  XChangeProperty(display, window, Intern(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&all_desktops), 1);
  // Motif hints: no decorations.
  long motif[5] = {2, 0, 0, 0, 0};
  const Atom motif_atom = Intern(display, "_MOTIF_WM_HINTS");
  XChangeProperty(display, window, motif_atom, motif_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  // With this protocol the window manager's close arrives as a ClientMessage, which Translate
  // turns into WM_CLOSE instead of the connection being killed.
  Atom delete_window = Intern(display, "WM_DELETE_WINDOW");
  XSetWMProtocols(display, window, &delete_window, 1);
  XFlush(display);
  return std::unique_ptr<X11ManagerWindow>(new X11ManagerWindow(
      display, host, window, static_cast<int>(width), static_cast<int>(height), queue));
}

// The atoms are interned once here so Translate and KeepAtBottom compare them without round trips.
// Screen watching starts immediately.
X11ManagerWindow::X11ManagerWindow(Display* display, Window host, Window window, int width,
                                   int height, MessageQueue& queue)
    : display_(display),
      host_(host),
      window_(window),
      width_(width),
      height_(height),
      queue_(queue),
      wmProtocols_(Intern(display, "WM_PROTOCOLS")),
      wmDeleteWindow_(Intern(display, "WM_DELETE_WINDOW")),
      message_(Intern(display, kMessageAtom)),
      clientListStacking_(Intern(display, "_NET_CLIENT_LIST_STACKING")),
      windowType_(Intern(display, "_NET_WM_WINDOW_TYPE")),
      typeDesktop_(Intern(display, "_NET_WM_WINDOW_TYPE_DESKTOP")) {
  WatchScreen();
}

// An event base of -1 marks a missing extension, so TranslateScreenEvent never matches its event
// numbers. The root's mask is extended rather than replaced, keeping this client's earlier
// selections on it.
void X11ManagerWindow::WatchScreen() {
  const Window root = DefaultRootWindow(display_);
  int error_base = 0;
  if (XRRQueryExtension(display_, &randrEvents_, &error_base)) {
    XRRSelectInput(display_, root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // Monitors set by hand (xrandr --setmonitor) are announced only by the root's configure.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    XSelectInput(display_, root, attributes.your_event_mask | StructureNotifyMask);
  } else {
    randrEvents_ = -1;
  }
  if (XScreenSaverQueryExtension(display_, &saverEvents_, &error_base)) {
    XScreenSaverSelectInput(display_, root, ScreenSaverNotifyMask);
  } else {
    saverEvents_ = -1;
  }
  XFlush(display_);
}

// If the window is gone or the host's geometry cannot be read, width and height stay 0. The
// monitors are then returned without clipping.
std::vector<Rect> X11ManagerWindow::FitToScreen() {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (window_ && XGetGeometry(display_, host_, &root, &x, &y, &width, &height, &border, &depth)) {
    XSizeHints size{};
    size.flags = USPosition | USSize | PMinSize | PMaxSize;
    size.width = size.min_width = size.max_width = static_cast<int>(width);
    size.height = size.min_height = size.max_height = static_cast<int>(height);
    XSetWMNormalHints(display_, window_, &size);
    XMoveResizeWindow(display_, window_, 0, 0, width, height);
    XFlush(display_);
  }
  // The host is the root or a virtual root covering it: monitors are placed the same in both.
  std::vector<Rect> monitors = MonitorRects(display_);
  if (width > 0 && height > 0) {
    // Parts of a monitor beyond the window (a virtual root smaller than the screen) are cut off.
    for (Rect& m : monitors) {
      // For a 1920x1080 host, a monitor at x=1600 of width 1920 has right = min(3520, 1920) =
      // 1920, giving width 320. One at x=-100 of width 500 becomes x=0, width 400. One starting
      // beyond 1920 gets width 0 and is removed below.
      const int64_t right = std::min<int64_t>(int64_t(m.x) + m.width, width);
      const int64_t bottom = std::min<int64_t>(int64_t(m.y) + m.height, height);
      m.x = std::max(0, m.x);
      m.y = std::max(0, m.y);
      m.width = right > m.x ? uint32_t(right - m.x) : 0;
      m.height = bottom > m.y ? uint32_t(bottom - m.y) : 0;
    }
    std::erase_if(monitors, [](const Rect& m) { return m.width == 0 || m.height == 0; });
    // If every monitor fell outside, the whole window serves as the single layout.
    if (monitors.empty()) monitors.push_back({0, 0, width, height});
  }
  return monitors;
}

// Posts only when the combined state flips. For example, becoming obscured while already blanked
// sends nothing, and wParam is 1 while either cause holds.
void X11ManagerWindow::SetCovered(bool obscured, bool blanked) {
  const bool was = obscured_ || blanked_;
  obscured_ = obscured;
  blanked_ = blanked;
  const bool now = obscured_ || blanked_;
  if (now != was) queue_.Post(Message{kCoverageChanged, now ? 1u : 0u, 0});
}

bool X11ManagerWindow::TranslateScreenEvent(const XEvent& event) {
  if (randrEvents_ >= 0 && (event.type == randrEvents_ + RRScreenChangeNotify ||
                            event.type == randrEvents_ + RRNotify)) {
    // XRRUpdateConfiguration takes a non-const event and refreshes Xlib's cached screen size, so
    // DisplayWidth in MonitorRects sees the new resolution.
    XEvent copy = event;
    XRRUpdateConfiguration(&copy);
    queue_.Post(Message{WM_DISPLAYCHANGE, 0, 0});
    return true;
  }
  // A configure of the root, which is how hand-made monitor changes show up, is also reported as
  // WM_DISPLAYCHANGE.
  if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(display_)) {
    queue_.Post(Message{WM_DISPLAYCHANGE, 0, 0});
    return true;
  }
  if (saverEvents_ >= 0 && event.type == saverEvents_ + ScreenSaverNotify) {
    const auto& saver = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
    // Only ScreenSaverOn counts as blanked; any other state clears it while the obscured part is
    // kept.
    SetCovered(obscured_, saver.state == ScreenSaverOn);
    return true;
  }
  return false;
}

X11ManagerWindow::~X11ManagerWindow() { Destroy(); }

void X11ManagerWindow::Show(bool show) {
  if (!window_) return;
  if (show) {
    XMapWindow(display_, window_);
  } else {
    XUnmapWindow(display_, window_);
  }
  XFlush(display_);
}

// Clearing window_ makes later Show, KeepAtBottom, FitToScreen resizing and Destroy calls do
// nothing, so the destructor may run after an explicit Destroy.
void X11ManagerWindow::Destroy() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XFlush(display_);
  window_ = 0;
}

// The answer is cached per window. KeepAtBottom replaces the cache with only the clients currently
// stacked, so closed windows drop out of it.
bool X11ManagerWindow::IsDesktopType(Window window) {
  auto known = desktopType_.find(window);
  if (known != desktopType_.end()) return known->second;
  bool desktop = false;
  for (unsigned long type : ReadList(display_, window, windowType_, XA_ATOM)) {
    desktop |= type == typeDesktop_;
  }
  desktopType_[window] = desktop;
  return desktop;
}

void X11ManagerWindow::KeepAtBottom() {
  if (!window_) return;
  auto stacking = ReadList(display_, DefaultRootWindow(display_), clientListStacking_, XA_WINDOW);
  // An empty stacking list means no EWMH window manager answers.
  if (stacking.empty()) {
    // No window manager: the window is a plain child of the host.
    auto children = Children(display_, host_);
    // Lowers the window only when it is not already the bottom child, avoiding a needless restack
    // on each call.
    if (!children.empty() && children.front() != window_) XLowerWindow(display_, window_);
    XFlush(display_);
    return;
  }
  // Managed windows, bottom to top (types are asked once per window). The place is right above
  // the topmost desktop window of the desktop environment, or at the very bottom.
  std::map<Window, bool> seen;
  long own = -1, desktop_window = -1;
  // Records this window's index and the topmost desktop-type client. For [D, own, X] it gives own
  // 1 and desktop 0, so nothing moves. For [own, D] it gives own 0 and desktop 1, so the window is
  // put above D. For [X, own] with no desktop client, it is sent to the bottom.
  for (size_t i = 0; i < stacking.size(); ++i) {
    const Window client = stacking[i];
    if (client == window_) {
      own = static_cast<long>(i);
      continue;
    }
    const bool desktop = IsDesktopType(client);
    seen[client] = desktop;
    if (desktop) desktop_window = static_cast<long>(i);
  }
  desktopType_ = std::move(seen);
  if (own < 0) return;  // hidden
  if (own == desktop_window + 1) return;  // the bottom (-1 + 1) or right above it
  XWindowChanges changes{};
  if (desktop_window >= 0) {
    changes.sibling = stacking[desktop_window];
    changes.stack_mode = Above;
    // XReconfigureWMWindow handles a sibling that is framed by the window manager: when the plain
    // configure fails, Xlib asks the window manager through a synthetic ConfigureRequest.
    XReconfigureWMWindow(display_, window_, DefaultScreen(display_), CWSibling | CWStackMode, &changes);
  } else {
    changes.stack_mode = Below;
    XReconfigureWMWindow(display_, window_, DefaultScreen(display_), CWStackMode, &changes);
  }
  XFlush(display_);
}

namespace {

// Maps X modifier and button masks to MK_ flags; Button3 is the right button.
uintptr_t KeysHeld(unsigned int state) {
  return (state & ShiftMask ? MK_SHIFT : 0) | (state & ControlMask ? MK_CONTROL : 0) |
         (state & Button1Mask ? MK_LBUTTON : 0) | (state & Button3Mask ? MK_RBUTTON : 0);
}

// The virtual key of the keys the desktop answers; 0 for the others.
uintptr_t VirtualKey(KeySym key) {
  // Lowercase and uppercase letters both give the capital's code, so shift does not change the
  // key.
  if (key >= XK_a && key <= XK_z) return 'A' + (key - XK_a);
  if (key >= XK_A && key <= XK_Z) return 'A' + (key - XK_A);
  static constexpr std::pair<KeySym, uintptr_t> kKeys[] = {
      {XK_Return, VK_RETURN},  {XK_KP_Enter, VK_RETURN},  {XK_Escape, VK_ESCAPE},
      {XK_End, VK_END},        {XK_KP_End, VK_END},       {XK_Home, VK_HOME},
      {XK_KP_Home, VK_HOME},   {XK_Left, VK_LEFT},        {XK_KP_Left, VK_LEFT},
      {XK_Up, VK_UP},          {XK_KP_Up, VK_UP},         {XK_Right, VK_RIGHT},
      {XK_KP_Right, VK_RIGHT}, {XK_Down, VK_DOWN},        {XK_KP_Down, VK_DOWN},
      {XK_Delete, VK_DELETE},  {XK_KP_Delete, VK_DELETE}, {XK_Menu, VK_APPS},
      {XK_F2, VK_F2},          {XK_F10, VK_F10},
  };
  for (const auto& [symbol, virtual_key] : kKeys) {
    if (symbol == key) return virtual_key;
  }
  return 0;
}

// Two presses of the left button this close in time and place make a double click.
constexpr Time kDoubleClickTime = 400;
constexpr int kDoubleClickDistance = 4;

}  // namespace

// Only buttons 1 and 3 become messages; the middle button and wheel clicks are dropped. The right
// button has no double-click handling.
void X11ManagerWindow::TranslateButton(const XButtonEvent& button, bool press) {
  const intptr_t at = MakePointParam(button.x, button.y);
  const uintptr_t held = KeysHeld(button.state);
  if (button.button == Button3) {
    queue_.Post(Message{press ? WM_RBUTTONDOWN : WM_RBUTTONUP, held, at});
    return;
  }
  if (button.button != Button1) return;
  if (!press) {
    queue_.Post(Message{WM_LBUTTONUP, held, at});
    return;
  }
  // A press at t=1000 at (10,10) followed by one at t=1300 at (12,13) is a double click.
  // lastPress_ is then cleared, so a third press at t=1500 is a plain WM_LBUTTONDOWN.
  const bool double_click = lastPress_ && button.time - lastPress_->time <= kDoubleClickTime &&
                            std::abs(button.x - lastPress_->x) <= kDoubleClickDistance &&
                            std::abs(button.y - lastPress_->y) <= kDoubleClickDistance;
  // A third press starts counting again.
  lastPress_ = double_click ? std::nullopt : std::optional<XButtonEvent>(button);
  queue_.Post(Message{double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, held, at});
}

void X11ManagerWindow::Translate(const XEvent& event) {
  // Screen events arrive on the root window, so they must be checked before events that are not
  // for window_ are ignored.
  if (TranslateScreenEvent(event)) return;
  if (event.xany.window != window_) return;
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
      TranslateButton(event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify:
      queue_.Post(Message{WM_MOUSEMOVE, KeysHeld(event.xmotion.state),
                          MakePointParam(event.xmotion.x, event.xmotion.y)});
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      // Keys without a virtual key are dropped; lParam carries shift, control and the buttons
      // held.
      if (const uintptr_t virtual_key = VirtualKey(XLookupKeysym(&key, 0))) {
        queue_.Post(Message{WM_KEYDOWN, virtual_key, static_cast<intptr_t>(KeysHeld(key.state))});
      }
      break;
    }
    case VisibilityNotify:
      // Only full obscurity counts; a partial or no covering clears the obscured part.
      SetCovered(event.xvisibility.state == VisibilityFullyObscured, blanked_);
      break;
    case UnmapNotify:
      // Hidden on purpose: what covered it is no longer known; it is told again once mapped.
      SetCovered(false, blanked_);
      break;
    case Expose:
      // A count of 0 marks the last Expose of a series, so one WM_PAINT is posted per series.
      if (event.xexpose.count == 0) queue_.Post(Message{WM_PAINT, 0, 0});
      break;
    case ClientMessage:
      if (event.xclient.message_type == wmProtocols_ &&
          static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow_) {
        queue_.Post(Message{WM_CLOSE, 0, 0});
      } else if (event.xclient.message_type == message_) {
        const auto message = static_cast<uint32_t>(event.xclient.data.l[0]);
        // What other programs are meant to send, and the audio graph's end-of-track event,
        // which comes from threads of its own.
        if (message == WM_CLOSE || message == kHideWallpaper || message == kShowWallpaper ||
            message == kShowSettings || message == kMediaEvent) {
          queue_.Post(Message{message, 0, 0});
        }
      }
      break;
    default:
      break;
  }
}

// Drains every event already queued or readable without blocking. Returning true makes
// MessageQueue::Peek pump again before it sleeps.
bool X11ManagerWindow::Pump() {
  bool any = false;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Translate(event);
    any = true;
  }
  return any;
}

}  // namespace window
