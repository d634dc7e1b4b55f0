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

class PlayerPort {
 public:
  virtual ~PlayerPort() = default;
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
  // Lays the scene out once per monitor (rectangles of the window, which may have a new size):
  // the device is reset to it.
  virtual void SetLayout(const std::vector<window::Rect>& monitors) = 0;
};

// The scene player. Defined by the player library.
std::unique_ptr<PlayerPort> CreateScenePlayer();

}  // namespace player
