/*
 * Wraps a player in a decorator that writes one timestamped line per call to an open log stream,
 * then passes the same call, arguments and result through to the wrapped player. WithCallLog opens
 * the file and builds the wrapper, which owns both the inner player and the stream for as long as
 * it lives.
 */
#include "shell/player_call_log.h"

#include <chrono>
#include <fstream>

namespace shell {
namespace {

class CallLog : public player::PlayerPort {
 public:
  CallLog(std::unique_ptr<player::PlayerPort> inner, std::ofstream log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  ~CallLog() override {
    // The inner player is torn down first, so "Destroyed" marks the end of its teardown; under
    // plain member destruction log_, declared after inner_, would close before inner_ went.
    inner_.reset();
    Log("Destroyed");
  }

  bool CheckDocument(const std::string& path, player::DocumentError* error) override {
    // Each call is logged before it is forwarded, so a call that never returns is still the last
    // line in the file.
    Log("CheckDocument " + path);
    return inner_->CheckDocument(path, error);
  }
  bool Create(player::NativeWindow window) override {
    Log("Create");
    return inner_->Create(window);
  }
  bool Load(const std::string& path, std::string* error) override {
    Log("Load " + path);
    return inner_->Load(path, error);
  }
  void Start() override {
    Log("Start");
    inner_->Start();
  }
  void SetStretch(bool stretch) override {
    // A bool goes to std::to_string as an int, so flags show as 0 or 1.
    Log("SetStretch " + std::to_string(stretch));
    inner_->SetStretch(stretch);
  }
  void ApplyVolume(uint32_t volume, bool mute) override {
    Log("ApplyVolume " + std::to_string(volume) + " " + std::to_string(mute));
    inner_->ApplyVolume(volume, mute);
  }
  void RenderFrame() override {
    // Stamped when the frame starts, so the spacing of the lines is the frame timer's period.
    Log("Frame");
    inner_->RenderFrame();
  }
  void OnMediaEvent() override {
    Log("OnMediaEvent");
    inner_->OnMediaEvent();
  }
  void Pause(bool pause) override {
    Log("Pause " + std::to_string(pause));
    inner_->Pause(pause);
  }
  void SetRenderQuality(player::RenderQuality quality) override {
    Log("SetRenderQuality " + std::to_string(uint32_t(quality)));
    inner_->SetRenderQuality(quality);
  }
  // Asked at every tick; the "Frame" lines already show the pacing.
  uint32_t FramePeriod(uint32_t requested) override { return inner_->FramePeriod(requested); }
  void UpdateIconOverlay(const player::IconImage& image, const player::IconBounds& b) override {
    Log("UpdateIconOverlay " + std::to_string(b.left) + " " + std::to_string(b.top) + " " +
        std::to_string(b.right) + " " + std::to_string(b.bottom));
    inner_->UpdateIconOverlay(image, b);
  }
  void SetDrawOverlay(bool draw) override {
    Log("SetDrawOverlay " + std::to_string(draw));
    inner_->SetDrawOverlay(draw);
  }
  void SetLayout(const std::vector<window::Rect>& monitors) override {
    std::string line = "SetLayout";
    for (const window::Rect& m : monitors) {
      line += " " + std::to_string(m.x) + "," + std::to_string(m.y) + "," +
              std::to_string(m.width) + "x" + std::to_string(m.height);
    }
    Log(line);
    inner_->SetLayout(monitors);
  }

 private:
  void Log(const std::string& line) {
    // Steady-clock milliseconds never step back when the wall clock is changed; only the
    // differences between lines carry meaning.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    log_ << now.count() << ' ' << line << '\n';
    // Flushed at every line so the trace up to a crash is on disk.
    log_.flush();
  }

  std::unique_ptr<player::PlayerPort> inner_;
  std::ofstream log_;
};

}  // namespace

std::unique_ptr<player::PlayerPort> WithCallLog(std::unique_ptr<player::PlayerPort> player,
                                                const std::string& path) {
  // Opened for appending, so the lines of successive runs follow one another in the same file.
  std::ofstream log(path, std::ios::app);
  if (!log) return player;
  return std::make_unique<CallLog>(std::move(player), std::move(log));
}

}  // namespace shell
