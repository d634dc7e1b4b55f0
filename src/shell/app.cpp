/*
 * Turns the command line into either a wallpaper run or one message to the copy already playing.
 * RunDesktop starts the toolkit with GL loading held off, opens its own X connection and takes the
 * start locks for this screen before it checks the scene document. Only a playable document goes
 * on to close the foreign and running wallpapers, create the manager window at the bottom of the
 * desktop and hand control to a Manager. From then on one message queue, fed by the window, the
 * toolkit and the termination signals, drives everything, and the icons see each message before
 * the manager does.
 */
#include "shell/app.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "desktop/folder_icons.h"
#include "platform/ui/gtk_ui.h"
#include "platform/window/x11_desktop.h"
#include "shell/player_call_log.h"
#include "shell/single_instance.h"
#include "shell/termination_signals.h"

#ifndef SCENEPORTER_WALLPAPERS_URL
// Left empty, DeployedWebAddresses uses the documentation page installed beside the program
// instead.
#define SCENEPORTER_WALLPAPERS_URL ""
#endif
#ifndef SCENEPORTER_FAQ_URL
// Empty here too, so the FAQ link falls back to the local guide page.
#define SCENEPORTER_FAQ_URL ""
#endif
#ifndef SCENEPORTER_VERSION
#define SCENEPORTER_VERSION "unknown"
#endif

namespace shell {
namespace {

// Deleter, so a DisplayPtr closes its X connection on every return from RunDesktop and
// SendToRunningCopy, including the return after a caught exception.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Prints the DISPLAY value that was tried, or says it is unset, so the user can tell a wrong value
// from a missing one.
void SayNoDisplay() {
  const char* name = std::getenv("DISPLAY");
  std::cerr << "sceneporter: cannot open the X display"
            << (name ? std::string(" \"") + name + "\"" : std::string(" (DISPLAY is not set)"))
            << "; the wallpaper needs a running X server.\n";
}

// Printed to standard output by --help. The --snapshot lines describe options that main hands to
// RunSnapshot before Main ever runs.
constexpr char kHelp[] =
    "usage: sceneporter [--scene FILE]\n"
    "       sceneporter --hide | --show | --close | --settings\n"
    "       sceneporter --snapshot OUT.png [--scene FILE] [--size WxH] [--at SECONDS]\n"
    "                   [--period MS] [--fit] [--local-time HH:MM:SS]\n"
    "\n"
    "Plays an animated scene as the desktop wallpaper, controlled from a tray icon and a\n"
    "settings dialog. A copy already playing on the screen is closed once the new one has read\n"
    "its scene.\n"
    "\n"
    "  --scene FILE        play the scene document FILE instead of the built-in scene\n"
    "  --hide              hide the running copy's wallpaper (it pauses; the music plays on)\n"
    "  --show              show it again\n"
    "  --close             close the running copy\n"
    "  --settings          show the running copy's settings dialog\n"
    "  --snapshot OUT.png  render the scene without a display and write the picture as PNG:\n"
    "    --size WxH          its size in pixels (default 1280x720)\n"
    "    --at SECONDS        the scene time it shows (default 0)\n"
    "    --period MS         milliseconds between the frames played up to then (default 30)\n"
    "    --fit               fit the background picture between bars instead of stretching it\n"
    "    --local-time HH:MM:SS  the time of day the scene's clocks show (24-hour)\n"
    "  --help              show this text\n"
    "  --version           show the program's version\n";

// Reports a command-line mistake on standard error and returns status 2, which keeps it apart from
// the status 1 of a failed run.
int Usage(const std::string& complaint) {
  std::cerr << "sceneporter: " << complaint << "\nTry 'sceneporter --help' for the options.\n";
  return 2;
}

// The X screen the wallpaper plays on, as "host:display.screen".
std::string ScreenName(Display* display) {
  // DisplayString gives, for example, "host:0.1". The dot search starts at the last colon so that
  // dots in a host name are kept, the screen part is cut off, and DefaultScreen is added back:
  // "host:0.1" stays "host:0.1", while ":0" becomes ":0.0". Every spelling of one screen therefore
  // yields one name.
  std::string name = DisplayString(display);
  const size_t colon = name.rfind(':');
  if (const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
      dot != std::string::npos) {
    name.resize(dot);
  }
  return name + "." + std::to_string(DefaultScreen(display));
}

}  // namespace

// The own folder is always set. The example folders come from the program's real path via
// /proc/self/exe and stay empty when that link cannot be read. Both the installed layout and a
// build tree's layout are listed, without checking which one exists.
SceneFolders DeployedSceneFolders() {
  SceneFolders folders;
  folders.own = (std::filesystem::path(g_get_user_data_dir()) / "sceneporter" / "scenes").string();
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return folders;
  const auto bin = program.parent_path();
  folders.examples = {
      (bin / ".." / "share" / "sceneporter" / "examples").lexically_normal().string(),
      (bin / ".." / "examples").lexically_normal().string()};
  return folders;
}

namespace {

// A page of the user documentation installed beside the program (share/doc/sceneporter), else
// the source tree's, as a file: address.
std::string LocalPage(const char* name) {
  // Starts from the source tree's documentation and switches to the installed copy only when that
  // file exists. The result is a file: URI from GLib, or an empty string when the conversion
  // fails.
  std::filesystem::path page = std::filesystem::path(SCENEPORTER_SOURCE_DOC) / name;
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed =
        (program.parent_path() / ".." / "share" / "doc" / "sceneporter" / name).lexically_normal();
    if (std::filesystem::exists(installed, ec)) page = installed;
  }
  gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

// Each build-time address left empty is replaced by a local page: wallpapers.html for the
// wallpapers link, guide.html for the FAQ.
WebAddresses DeployedWebAddresses() {
  const std::string wallpapers = SCENEPORTER_WALLPAPERS_URL, faq = SCENEPORTER_FAQ_URL;
  return {wallpapers.empty() ? LocalPage("wallpapers.html") : wallpapers,
          faq.empty() ? LocalPage("guide.html") : faq};
}

int RunDesktop(const std::string& scene_path, const PlayerFactory& make_player,
               const PlayerPreparation& prepare_player) {
  window::MessageQueue queue;
  // From here on a stop request ends the start, or the run through its normal shutdown.
  TerminationSignals signals(queue);
  // Lets the lock waits below end early once a stop signal has arrived.
  const auto keep_waiting = [&] { return !signals.Received(); };
  // The toolkit's own widgets never draw with GL; unless the user asks otherwise, it need not
  // load and query the GL driver for every visual while the wallpaper starts. The setting is
  // read at start-up only, and programs we open must not inherit it.
  const bool glChosen = g_getenv("GDK_GL") != nullptr;
  if (!glChosen) g_setenv("GDK_GL", "disable", TRUE);
  // gtk_init_check returns false instead of exiting when there is no display, so the missing
  // display is reported here with status 1.
  const bool toolkit = gtk_init_check(nullptr, nullptr);
  if (!glChosen) g_unsetenv("GDK_GL");
  if (!toolkit) {
    SayNoDisplay();
    return 1;
  }
  // Not earlier: the driver's loading would hold up the toolkit's own.
  if (prepare_player) prepare_player();
  // A second X connection, apart from the toolkit's. It serves the window lookups, the messages to
  // other copies and the manager window.
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    SayNoDisplay();
    return 1;
  }
  window::IgnoreErrorsOn(display.get());
  try {
    {
      // Done before the locks, because asking a running copy for its settings needs no start of
      // its own.
      const Window desktop = window::FindDesktopHost(display.get());
      const Window earlier =
          window::FindWindowOfClass(display.get(), desktop, window::kManagerClass);
      // With no tray to reach the running copy by, starting the program again is how the user
      // asks for its settings.
      if (earlier && scene_path.empty() && !ui::TrayHostPresent()) {
        // Status 0 only when the message could be sent.
        return window::SendWindowMessage(display.get(), earlier, window::kShowSettings) ? 0 : 1;
      }
    }
    std::string error;
    // Opened for the screen name built above. On failure, error holds the reason, which is printed
    // as is.
    const auto locks = ScreenLocks::Open(ScreenName(display.get()), &error);
    if (!locks) {
      std::cerr << "sceneporter: " << error << '\n';
      return 1;
    }
    // Only the start that comes first goes on. A start that lost the race leaves with 0; one that
    // gave up waiting leaves with 1, unless it stopped because of a stop signal.
    switch (locks->WaitForTurn(keep_waiting)) {
      case ScreenLocks::Turn::kFirst:
        break;
      case ScreenLocks::Turn::kAnotherWon:
        std::cerr << "sceneporter: another copy started at the same moment and plays\n";
        return 0;
      case ScreenLocks::Turn::kGaveUp:
        if (signals.Received()) return 0;
        std::cerr << "sceneporter: another copy is still starting; try again later\n";
        return 1;
    }

    ui::GtkUi ui(queue);
    std::unique_ptr<window::X11ManagerWindow> manager_window;  // outlives the player's device
    // Made after manager_window is declared: locals are destroyed in reverse order, so the player
    // and its device go before the window.
    std::unique_ptr<player::PlayerPort> player = make_player();
    // A non-empty SCENEPORTER_PLAYER_LOG wraps the player in a call log named by that variable.
    if (const char* log = std::getenv("SCENEPORTER_PLAYER_LOG"); log && *log) {
      player = WithCallLog(std::move(player), log);
    }
    // A document that cannot be played leaves the copy that plays now alone.
    player::DocumentError bad_document;
    if (!player->CheckDocument(scene_path, &bad_document)) {
      locks->StartDone();  // the box waits for the user; other starts need not
      ShowDocumentError(ui, bad_document);
      return 1;
    }

    Window host = window::FindDesktopHost(display.get());
    // A wallpaper window of the foreign class on the desktop is asked to close, with no wait for
    // it to go.
    if (Window foreign = window::FindWindowOfClass(display.get(), host, window::kForeignClass)) {
      window::SendWindowMessage(display.get(), foreign, window::WM_CLOSE);
    }
    // Finds the desktop host and the running copy afresh on each call. With ask_to_close it also
    // sends WM_CLOSE. It returns whether a copy was still there.
    const auto running_copy = [&](bool ask_to_close) {
      const Window desktop = window::FindDesktopHost(display.get());
      const Window running =
          window::FindWindowOfClass(display.get(), desktop, window::kManagerClass);
      if (running && ask_to_close) {
        window::SendWindowMessage(display.get(), running, window::WM_CLOSE);
      }
      return running != 0;
    };
    // TakeOver fails when the running copy stays or the wait is cut short. A stop signal makes
    // that a quiet 0; otherwise the old copy plays on and this start ends with 1.
    if (!locks->TakeOver(running_copy, keep_waiting)) {
      if (signals.Received()) return 0;
      std::cerr << "sceneporter: the copy that plays does not close; it keeps playing\n";
      return 1;
    }

    // Looked up again now that the old copy has gone. With no host, or no window created, the run
    // ends with 1.
    host = window::FindDesktopHost(display.get());
    if (!host) return 1;
    manager_window = window::X11ManagerWindow::Create(display.get(), host, queue);
    if (!manager_window) return 1;
    // Placed below other windows at once; OnTimer repeats this on every frame.
    manager_window->KeepAtBottom();

    SettingsStore settings = SettingsStore::ForCurrentUser();
    // The icons are sized to the manager window and get the player. The Manager then takes their
    // desktop.
    desktop::DesktopFolderIcons icons(manager_window->Width(), manager_window->Height(), *player);
    Manager manager(*manager_window, queue, *player, settings, icons.Desktop(), ui,
                    DeployedWebAddresses(), DeployedSceneFolders());
    // StartDone comes only after Start has drawn the first frame and set up the tray.
    if (!manager.Start(scene_path)) return 1;
    locks->StartDone();

    queue.AddSource(manager_window.get());
    queue.AddSource(&ui);
    queue.AddSource(&signals);
    // Idle, the thread sleeps until the display, the toolkit, a signal or the next timer has
    // something.
    const std::vector<int> wakeFds{ConnectionNumber(display.get()), signals.WaitFd()};
    // The user's clicks and keys go to the icons, as they would to a child window.
    return window::RunMessageLoop(
        queue,
        [&](const window::Message& message) {
          // When OnMessage returns true, the icons took the message and the manager never sees it.
          if (!icons.OnMessage(message)) manager.WindowProc(message);
        },
        [&](int timeoutMs) { ui.WaitForEvents(wakeFds, timeoutMs); });
  } catch (const std::exception& e) {
    // Any standard exception from the start or the loop is printed and ends the run with 1. The
    // display still closes on the way out.
    std::cerr << "sceneporter: " << e.what() << '\n';
    return 1;
  }
}

// Needs no toolkit and no locks: a bare X connection finds the copy's manager window on the
// desktop host and posts to it. Status 0 only when the send succeeds.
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

int Main(int argc, char** argv, const PlayerFactory& make_player,
         const PlayerPreparation& prepare_player) {
  // With no arguments the path is empty, which Start treats as "the remembered scene, else the
  // built-in one".
  if (argc == 1) return RunDesktop("", make_player, prepare_player);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::cout << kHelp;
    return 0;
  }
  if (command == "--version") {
    std::cout << "sceneporter " << SCENEPORTER_VERSION << '\n';
    return 0;
  }
  // Only these four options are forwarded to a running copy, and none of them takes a further
  // argument.
  const std::map<std::string, uint32_t> messages = {{"--hide", window::kHideWallpaper},
                                                    {"--show", window::kShowWallpaper},
                                                    {"--close", window::WM_CLOSE},
                                                    {"--settings", window::kShowSettings}};
  // --scene needs exactly one path. A missing or extra argument is a usage error with status 2.
  if (command == "--scene") {
    if (argc < 3) return Usage("--scene wants a scene document");
    if (argc > 3) return Usage(std::string("unexpected argument '") + argv[3] + "'");
    return RunDesktop(argv[2], make_player, prepare_player);
  }
  if (auto message = messages.find(command); message != messages.end()) {
    if (argc > 2) return Usage(std::string("unexpected argument '") + argv[2] + "'");
    return SendToRunningCopy(message->second);
  }
  // Any other first argument is a usage error with status 2.
  return Usage("unknown option '" + command + "'");
}

}  // namespace shell
