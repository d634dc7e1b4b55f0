// The real shell (X11 manager window, GTK tray, menu and dialog, settings, message loop) with a
// stand-in player that paints a different colour every frame, with bars when not stretched. What
// the shell asks of it shows in the shell's own call log (SCENEPORTER_PLAYER_LOG).
#include <X11/Xlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "shell/app.h"

namespace {

class StandInPlayer : public player::PlayerPort {
 public:
  ~StandInPlayer() override {
    if (display_) {
      XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }

  // A document is good when its first line is "scene".
  bool CheckDocument(const std::string& path, player::DocumentError* error) override {
    if (path.empty()) return true;
    std::ifstream in(path);
    if (!in || std::filesystem::is_directory(path)) {
      error->cannotOpen =
          std::filesystem::is_directory(path) ? "Is a directory" : std::strerror(errno);
      error->detail = path;
      return false;
    }
    std::string banner;
    std::getline(in, banner);
    if (banner == "scene") return true;
    error->detail = path + " is not a scene document.";
    return false;
  }
  bool Create(player::NativeWindow window) override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    window_ = window;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    return true;
  }
  bool Load(const std::string& path, std::string* error) override {
    player::DocumentError bad;
    if (CheckDocument(path, &bad)) return true;
    *error = bad.detail;
    return false;
  }
  void Start() override {}
  void SetStretch(bool stretch) override { stretch_ = stretch; }
  void ApplyVolume(uint32_t, bool) override {}
  void RenderFrame() override {
    if (paused_) return;
    ++frame_;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth);
    XSetForeground(display_, gc_, 0);
    XFillRectangle(display_, window_, gc_, 0, 0, width, height);
    XSetForeground(display_, gc_, 0x203040 + (frame_ * 0x010305 & 0x7F7F7F));
    // Fitted: bars above and below, as a letterboxed wide picture would have.
    const unsigned margin = stretch_ ? 0 : height / 8;
    XFillRectangle(display_, window_, gc_, 0, margin, width, height - 2 * margin);
    XFlush(display_);
  }
  void OnMediaEvent() override {}
  void Pause(bool pause) override { paused_ = pause; }
  // It draws no icons: the shell's call log shows what it was handed.
  void UpdateIconOverlay(const player::IconImage&, const player::IconBounds&) override {}
  void SetDrawOverlay(bool) override {}
  void SetLayout(const std::vector<window::Rect>&) override {}

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_{};
  unsigned long frame_ = 0;
  bool stretch_ = true;
  bool paused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  return shell::Main(argc, argv, [] { return std::make_unique<StandInPlayer>(); });
}
