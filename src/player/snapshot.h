#pragma once
// sceneporter --snapshot OUT.png [--scene FILE] [--size WxH] [--at SECONDS] [--period MS] [--fit]
//                               [--local-time HH:MM:SS]
// Runs the real player without a display on a synthetic clock and writes the back buffer after
// the last frame as PNG. The same arguments give the same picture (with a fixed local time when
// the scene has a clock).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "animation/local_time.h"

namespace player {

struct SnapshotOptions {
  std::string output;
  std::string scene;  // empty: the built-in document
  uint32_t width = 1280;
  uint32_t height = 720;
  double at = 0.0;                     // seconds of scene time
  double period = 30.0;                // milliseconds between frames
  bool fit = false;                    // the "Stretch" setting's default (on) unless fitted
  std::optional<TimeOfDay> localTime;  // what clocks show; unset: the computer's local time
};

// Parses the arguments after the program name ("--snapshot" included); false with the reason
// in error when they are not understood.
bool ParseSnapshotArgs(const std::vector<std::string>& args, SnapshotOptions* options,
                       std::string* error);

// Renders and writes the snapshot; returns the process exit status.
int RunSnapshot(const SnapshotOptions& options);
int RunSnapshot(int argc, char** argv);

// Writes A8R8G8B8 texels (top row first) as an RGB PNG.
bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& argb);

}  // namespace player
