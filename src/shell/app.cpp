#include "shell/app.h"

#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>

#include "desktop/desktop_icons.h"
#include "platform/ui/gtk_ui.h"
#include "platform/window/x11_desktop.h"
#include "shell/player_call_log.h"

#ifndef SCENEPORTER_WALLPAPERS_URL
#define SCENEPORTER_WALLPAPERS_URL ""
#endif
#ifndef SCENEPORTER_FAQ_URL
#define SCENEPORTER_FAQ_URL ""
#endif

namespace shell {
namespace {

constexpr auto kOldCopyWait = std::chrono::milliseconds(400);
constexpr auto kIdleSleep = std::chrono::milliseconds(5);
// With no timer armed (nobody can see the wallpaper) the loop waits for the window system instead
// of polling; the toolkit's own events wait at most this long.
constexpr int kTimerlessWaitMs = 100;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

void SayNoDisplay() {
  const char* name = std::getenv("DISPLAY");
  std::cerr << "sceneporter: cannot open the X display" << (name ? std::string(" \"") + name + "\"" : std::string(" (DISPLAY is not set)"))
            << "; the wallpaper needs a running X server.\n";
}

int Usage() {
  std::cerr
      << "usage: sceneporter [--scene FILE | --hide | --show | --close | --settings |\n"
         "                   --snapshot OUT.png [--scene FILE] [--size WxH] [--at SECONDS]]\n";
  return 2;
}

}  // namespace

std::vector<std::string> ExampleSceneFolders() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const auto bin = program.parent_path();
  return {(bin / ".." / "share" / "sceneporter" / "examples").lexically_normal().string(),
          (bin / ".." / "examples").lexically_normal().string()};
}

WebAddresses DeployedWebAddresses() { return {SCENEPORTER_WALLPAPERS_URL, SCENEPORTER_FAQ_URL}; }

int RunDesktop(const std::string& scene_path, const PlayerFactory& make_player) {
  if (!gtk_init_check(nullptr, nullptr)) {
    SayNoDisplay();
    return 1;
  }
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    SayNoDisplay();
    return 1;
  }
  window::IgnoreErrorsOn(display.get());
  try {
    Window host = window::FindDesktopHost(display.get());
    const Window earlier = window::FindWindowOfClass(display.get(), host, window::kManagerClass);
    // With no tray to reach the running copy by, starting the program again is how the user asks
    // for its settings.
    if (earlier && scene_path.empty() && !ui::TrayHostPresent()) {
      return window::SendWindowMessage(display.get(), earlier, window::kShowSettings) ? 0 : 1;
    }
    if (Window foreign = window::FindWindowOfClass(display.get(), host, window::kForeignClass)) {
      window::SendWindowMessage(display.get(), foreign, window::WM_CLOSE);
    }
    if (Window running = window::FindWindowOfClass(display.get(), host, window::kManagerClass)) {
      window::SendWindowMessage(display.get(), running, window::WM_CLOSE);
    }
    std::this_thread::sleep_for(kOldCopyWait);

    host = window::FindDesktopHost(display.get());
    if (!host) return 1;
    window::MessageQueue queue;
    auto manager_window = window::X11ManagerWindow::Create(display.get(), host, queue);
    if (!manager_window) return 1;
    manager_window->KeepAtBottom();

    SettingsStore settings = SettingsStore::ForCurrentUser();
    // No desktop icon list to work with on X11.
    desktop::DS_Desktop desktop([] { return nullptr; });
    ui::GtkUi ui(queue);
    std::unique_ptr<player::PlayerPort> player = make_player();
    if (const char* log = std::getenv("SCENEPORTER_PLAYER_LOG"); log && *log) {
      player = WithCallLog(std::move(player), log);
    }
    Manager manager(*manager_window, queue, *player, settings, desktop, ui, DeployedWebAddresses(),
                    ExampleSceneFolders());
    if (!manager.Start(scene_path)) return 1;

    queue.AddSource(manager_window.get());
    queue.AddSource(&ui);
    return window::RunMessageLoop(
        queue, [&](const window::Message& message) { manager.WindowProc(message); },
        [&] {
          if (queue.HasTimers()) {
            std::this_thread::sleep_for(kIdleSleep);
          } else {
            pollfd x_events{ConnectionNumber(display.get()), POLLIN, 0};
            poll(&x_events, 1, kTimerlessWaitMs);
          }
        });
  } catch (const std::exception& e) {
    std::cerr << "sceneporter: " << e.what() << '\n';
    return 1;
  }
}

int SendToRunningCopy(uint32_t message) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    SayNoDisplay();
    return 1;
  }
  window::IgnoreErrorsOn(display.get());
  const Window host = window::FindDesktopHost(display.get());
  const Window running = window::FindWindowOfClass(display.get(), host, window::kManagerClass);
  if (!running) {
    std::cerr << "sceneporter: no running copy on this display\n";
    return 1;
  }
  return window::SendWindowMessage(display.get(), running, message) ? 0 : 1;
}

int Main(int argc, char** argv, const PlayerFactory& make_player) {
  if (argc == 1) return RunDesktop("", make_player);
  const std::string command = argv[1];
  if (argc == 3 && command == "--scene") return RunDesktop(argv[2], make_player);
  if (argc == 2 && command == "--hide") return SendToRunningCopy(window::kHideWallpaper);
  if (argc == 2 && command == "--show") return SendToRunningCopy(window::kShowWallpaper);
  if (argc == 2 && command == "--close") return SendToRunningCopy(window::WM_CLOSE);
  if (argc == 2 && command == "--settings") return SendToRunningCopy(window::kShowSettings);
  return Usage();
}

}  // namespace shell
