// The real shell (X11 manager window, GTK tray, menu and dialog, settings, message loop) with a
// stand-in player that paints a different colour every frame and logs each call it receives to
// the file named by SCENEPORTER_FAKE_PLAYER_LOG, so that tests can see what the shell asked of it.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "shell/app.h"

namespace {

class LoggingPlayer : public player::PlayerPort {
 public:
  LoggingPlayer() {
    if (const char* path = std::getenv("SCENEPORTER_FAKE_PLAYER_LOG")) log_.open(path, std::ios::app);
  }
  ~LoggingPlayer() override {
    Log("Destroyed");
    if (display_) {
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }

  bool Create(player::NativeWindow window) override {
    Log("Create");
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    window_ = window;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    return true;
  }
  // A document is good when its first line is "scene".
  bool Load(const std::string& path, std::string* error) override {
    Log("Load " + path);
    if (path.empty()) return true;
    std::ifstream in(path);
    std::string banner;
    std::getline(in, banner);
    if (banner == "scene") return true;
    *error = "banner \"" + banner.substr(0, 20) + "\" is not a scene document (at byte 0)";
    return false;
  }
  void Start() override { Log("Start"); }
  void SetStretch(bool stretch) override {
    stretch_ = stretch;
    Log("SetStretch " + std::to_string(stretch));
  }
  void ApplyVolume(uint32_t volume, bool mute) override {
    Log("ApplyVolume " + std::to_string(volume) + " " + std::to_string(mute));
  }
  void RenderFrame() override {
    if (paused_) return;
    ++frame_;
    Log("Frame");
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth);
    XSetForeground(display_, gc_, 0);
    XFillRectangle(display_, window_, gc_, 0, 0, width, height);
    XSetForeground(display_, gc_, 0x203040 + (frame_ * 0x010305 & 0x7F7F7F));
    // Fitted: bars left and right, as a letterboxed picture would have.
    const unsigned margin = stretch_ ? 0 : width / 8;
    XFillRectangle(display_, window_, gc_, margin, 0, width - 2 * margin, height);
    XFlush(display_);
  }
  void OnMediaEvent() override { Log("OnMediaEvent"); }
  void Pause(bool pause) override {
    paused_ = pause;
    Log("Pause " + std::to_string(pause));
  }

 private:
  void Log(const std::string& line) {
    if (!log_) return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    log_ << now.count() << ' ' << line << '\n';
    log_.flush();
  }

  std::ofstream log_;
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_{};
  unsigned long frame_ = 0;
  bool stretch_ = true;
  bool paused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  return shell::Main(argc, argv, [] { return std::make_unique<LoggingPlayer>(); });
}
