#pragma once
// What the application shell drives: the scene player behind the manager window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/manager_window.h"

namespace player {

// The native window the player renders into (0 for none).
using window::NativeWindow;

// How many pixels a frame is rendered at before it is scaled up to the screen: 100, 75 or 50 %
// of its width and height.
enum class RenderQuality : uint32_t { kFull = 0, kBalanced = 1, kLight = 2 };

// The desktop icons as painted for the overlay: 32-bit pixels of the window's size, top row
// first, each blue, green, red, alpha in memory with the colours premultiplied by alpha.
struct IconImage {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
};

// A rectangle of the window in pixels: left and top inside, right and bottom just past it.
struct IconBounds {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};
// Why a document cannot be played.
struct DocumentError {
  // The system's reason the file could not be opened ("No such file or directory"); empty when
  // it was read but is not a scene document, or a damaged one.
  std::string cannotOpen;
  // What was wrong and at which byte, or which file could not be opened.
  std::string detail;
};

// How a document that cannot be played is reported: the system's own text first ("Cannot open
// file: Wrong file format." or "Cannot open file: No such file or directory."), then the detail.
inline std::string DocumentErrorMessage(const DocumentError& error) {
  std::string message = "Cannot open file: ";
  message += error.cannotOpen.empty() ? "Wrong file format." : error.cannotOpen + ".";
  if (!error.detail.empty()) message += "\n" + error.detail;
  return message;
}

class PlayerPort {
 public:
  virtual ~PlayerPort() = default;
  // Reads and checks the document (the built-in one when path is empty) without playing it and
  // before anything else is set up, so that a document that cannot be played leaves a running
  // copy alone. False with the reason when it cannot be played.
  virtual bool CheckDocument(const std::string& path, DocumentError* error) = 0;
  // Sets up the framework, the device (sized to the window) and the audio graph.
  virtual bool Create(NativeWindow window) = 0;
  // Reads the document (the built-in one when path is empty) and takes over its root.
  // On failure returns false and sets error to the reason (what was read, at which byte).
  virtual bool Load(const std::string& path, std::string* error) = 0;
  // Prepares every slide and starts the playlist's first track.
  virtual void Start() = 0;
  virtual void SetStretch(bool stretch) = 0;
  // volume 0..100.
  virtual void ApplyVolume(uint32_t volume, bool mute) = 0;
  // One frame step: move and render one frame, then present.
  virtual void RenderFrame() = 0;
  // The audio graph reported an event (end of track) through the main loop.
  virtual void OnMediaEvent() = 0;
  // Pauses or resumes the framework's time and rendering.
  virtual void Pause(bool pause) = 0;
  // The best quality frames may be rendered at; a player that finds its frames too slow for the
  // pacing falls back below it. A player without a quality scale renders at full size.
  virtual void SetRenderQuality(RenderQuality) {}
  // The period to pace frames at when the user asked for `requested` ms: longer when even the
  // lowest quality takes more than half of it. Asked before each frame timer is armed.
  virtual uint32_t FramePeriod(uint32_t requested) { return requested; }
  // The icons were painted again: the overlay takes the pixels within bounds, and what it held
  // outside them is cleared. The pixels must stay readable until the next call, because a new
  // device (after a loss) is filled from them again. Empty bounds: no icons to draw.
  virtual void UpdateIconOverlay(const IconImage& image, const IconBounds& bounds) = 0;
  // Whether the icons are drawn over the scene: not while the user has them hidden.
  virtual void SetDrawOverlay(bool draw) = 0;
  // Lays the scene out once per monitor (rectangles of the window, which may have a new size):
  // the device is reset to it.
  virtual void SetLayout(const std::vector<window::Rect>& monitors) = 0;
};

// The scene player's start, handed from the entry point to the player it makes: the display
// connection and the GL driver for the player's window, set up on a thread of its own while the
// rest of the start goes on, so that they are ready (or nearly) when the player makes its
// device. Defined by the player library.
class ScenePlayerStart {
 public:
  ScenePlayerStart();
  // Waits for the set-up if it still runs: it never runs while the libraries are torn down.
  ~ScenePlayerStart();
  ScenePlayerStart(const ScenePlayerStart&) = delete;
  ScenePlayerStart& operator=(const ScenePlayerStart&) = delete;

  // Starts the set-up; called once, early in the start.
  void Prepare();
  // The scene player; its window's device takes what was set up.
  std::unique_ptr<PlayerPort> CreatePlayer();

 private:
  struct Setup;
  std::shared_ptr<Setup> setup_;  // shared with the players' device creation
};

}  // namespace player
