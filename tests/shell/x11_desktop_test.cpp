// GoogleTest first: Xlib defines None as a macro.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/window/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <thread>

namespace window {
namespace {

// Needs an X server (the test run provides one); skipped without DISPLAY.
class X11DesktopTest : public ::testing::Test {
 protected:
  // Two connections: display_ owns the windows under test and other_ acts as a separate client, so
  // lookups and messages cross connections.
  void SetUp() override {
    // After a skip in SetUp the body does not run; TearDown still does, which is why it checks
    // each pointer.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    display_ = Open();
    other_ = Open();
    ASSERT_TRUE(display_ && other_) << "cannot connect to the X display";
    IgnoreErrorsOn(display_);
  }
  void TearDown() override {
    if (other_) XCloseDisplay(other_);
    if (display_) XCloseDisplay(display_);
  }
  // Connecting right after other connections closed is refused now and then (EAGAIN).
  static Display* Open() {
    // Up to 20 tries 50 ms apart, about one second, before giving up with null.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (Display* display = XOpenDisplay(nullptr)) return display;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }
  // Every message that arrives within a short while.
  std::vector<uint32_t> Drain(X11ManagerWindow& window, MessageQueue& queue) {
    std::vector<uint32_t> seen;
    // Twenty rounds, 5 ms apart: XSync flushes requests and waits for the server, Pump moves any
    // arrived events into the queue, and every queued message is collected in order.
    for (int i = 0; i < 20; ++i) {
      XSync(display_, False);
      window.Pump();
      Message m;
      while (queue.Peek(&m)) seen.push_back(m.message);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
  }

  Display* display_ = nullptr;
  Display* other_ = nullptr;
};

TEST_F(X11DesktopTest, TheManagerWindowFillsTheHostAndIsFoundByItsClass) {
  MessageQueue queue;
  const Window root = DefaultRootWindow(display_);
  // The window is created on the real root, so its size must equal the root's.
  auto window = X11ManagerWindow::Create(display_, root, queue);
  ASSERT_TRUE(window);
  XWindowAttributes host{}, own{};
  XGetWindowAttributes(display_, root, &host);
  XGetWindowAttributes(display_, window->Native(), &own);
  EXPECT_EQ(own.width, host.width);
  EXPECT_EQ(own.height, host.height);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display_, window->Native(), &hint));
  EXPECT_STREQ(hint.res_name, "VLRManager");
  EXPECT_STREQ(hint.res_class, "VLRManager");
  // XGetClassHint allocates both strings, which must be released with XFree.
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(FindWindowOfClass(other_, root, kManagerClass), window->Native());
  EXPECT_EQ(FindWindowOfClass(other_, root, kForeignClass), 0u);
  window->Destroy();
  // The sync makes the destruction reach the server before the other connection searches again.
  XSync(display_, False);
  EXPECT_EQ(FindWindowOfClass(other_, root, kManagerClass), 0u);
}

TEST_F(X11DesktopTest, OtherConnectionsReachItWithTheMessagesMeantForThem) {
  MessageQueue queue;
  auto window = X11ManagerWindow::Create(display_, DefaultRootWindow(display_), queue);
  ASSERT_TRUE(window);
  // Eight messages go out but only five are expected back, in send order: WM_COMMAND, kTrayNotify
  // and kCoverageChanged from another client must not be passed on.
  for (uint32_t message : {kHideWallpaper, uint32_t(WM_COMMAND), kShowWallpaper, kMediaEvent,
                           kTrayNotify, kShowSettings, kCoverageChanged, uint32_t(WM_CLOSE)}) {
    SendWindowMessage(other_, window->Native(), message);
  }
  EXPECT_THAT(Drain(*window, queue), ::testing::ElementsAre(kHideWallpaper, kShowWallpaper,
                                                            kMediaEvent, kShowSettings, WM_CLOSE));

  // Shown, it is asked to paint.
  window->Show(true);
  // Contains rather than ElementsAre, because other events may arrive along with the paint.
  EXPECT_THAT(Drain(*window, queue), ::testing::Contains(WM_PAINT));
}

TEST_F(X11DesktopTest, WithoutAWindowManagerItGoesBackBelowEveryOtherWindow) {
  // With only_if_exists set to True, a result of 0 means no client ever created the atom, so no
  // window manager announced itself; otherwise the root property is read to see whether one is set
  // now.
  if (XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True) != 0) {
    Atom type;
    int format;
    unsigned long count = 0, rest;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_),
                       XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                       AnyPropertyType, &type, &format, &count, &rest, &data);
    if (data) XFree(data);
    // A value on the root means a window manager is running, and it would restack windows itself.
    if (count > 0) GTEST_SKIP() << "a window manager is running";
  }
  MessageQueue queue;
  const Window root = DefaultRootWindow(display_);
  auto window = X11ManagerWindow::Create(display_, root, queue);
  ASSERT_TRUE(window);
  window->Show(true);
  const Window other = XCreateSimpleWindow(other_, root, 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(other_, other);
  XSync(other_, False);
  // Returns w's index among the root's children, bottom of the stacking order first, or -1 if w is
  // not a child.
  auto position_of = [&](Window w) {
    Window r, p, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(display_, root, &r, &p, &children, &n);
    int index = -1;
    for (unsigned int i = 0; i < n; ++i)
      if (children[i] == w) index = static_cast<int>(i);
    if (children) XFree(children);
    return index;
  };
  // The window is raised above the other one first, so the later move to the bottom is visible;
  // the ASSERT checks that this starting point holds.
  XRaiseWindow(display_, window->Native());
  XSync(display_, False);
  ASSERT_GT(position_of(window->Native()), position_of(other));
  window->KeepAtBottom();
  XSync(display_, False);
  // Index 0 is the bottom of the root's stacking order.
  EXPECT_EQ(position_of(window->Native()), 0);
  XDestroyWindow(other_, other);
  XSync(other_, False);
}

TEST_F(X11DesktopTest, AVirtualRootNamedByTheWindowManagerHostsTheWallpaper) {
  const Window root = DefaultRootWindow(other_);
  // With no virtual root named, the real root is the host.
  EXPECT_EQ(FindDesktopHost(display_), DefaultRootWindow(display_));
  const Window frame = XCreateSimpleWindow(other_, root, 0, 0, 10, 10, 0, 0, 0);
  const Window vroot = XCreateSimpleWindow(other_, frame, 0, 0, 10, 10, 0, 0, 0);
  // __SWM_VROOT set on a top-level frame names vroot as the virtual root, so a lookup through the
  // other connection must now return vroot instead of the root.
  XChangeProperty(other_, frame, XInternAtom(other_, "__SWM_VROOT", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&vroot), 1);
  XSync(other_, False);
  EXPECT_EQ(FindDesktopHost(display_), vroot);
  // Destroying the frame also destroys its child vroot, so later tests see the plain root again.
  XDestroyWindow(other_, frame);
  XSync(other_, False);
}

}  // namespace
}  // namespace window
