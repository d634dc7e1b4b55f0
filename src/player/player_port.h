#pragma once
// What the application shell drives: the scene player behind the manager window.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/manager_window.h"

namespace player {

// The native window the player renders into (0 for none).
using window::NativeWindow;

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
};

// The scene player. Defined by the player library.
std::unique_ptr<PlayerPort> CreateScenePlayer();

}  // namespace player
