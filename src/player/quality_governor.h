#pragma once
// Keeps a slow machine from being saturated by the wallpaper: when frames take more than half the
// pacing period on average, the render quality steps down, and below the lowest quality the
// period lengthens until they fit; with room to spare it comes back the same way. Frames then
// never cost more than half of one core.
#include <cstdint>

#include "player/player_port.h"

namespace player {

// The share of the screen's width and height a quality renders.
float RenderScale(RenderQuality quality);

class QualityGovernor {
 public:
  // The user's choice: the best quality the rule may use. Starts there with the requested pace.
  void SetCeiling(RenderQuality best);
  // One rendered frame's cost in seconds, paced at `requestedMs`; true when Quality() or
  // Period() changed.
  bool OnFrame(double seconds, uint32_t requestedMs);
  RenderQuality Quality() const { return quality_; }
  // The period frames are paced at: the requested one, or longer.
  uint32_t Period(uint32_t requestedMs) const;

 private:
  void Changed();

  RenderQuality ceiling_ = RenderQuality::kFull;
  RenderQuality quality_ = RenderQuality::kFull;
  uint32_t stretchedMs_ = 0;  // 0: none
  double sum_ = 0;
  int frames_ = 0;
  int settling_ = 0;  // frames right after a change, not typical of the new pace
};

}  // namespace player
