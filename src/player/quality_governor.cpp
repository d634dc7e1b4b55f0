#include "player/quality_governor.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

// About a second of frames decides; a few after each change are left out.
constexpr double kWindowSeconds = 1.0;
constexpr int kMinWindowFrames = 8;
constexpr int kSettlingFrames = 3;
// Never slower than one frame a second.
constexpr uint32_t kLongestPeriodMs = 1000;
// Coming back must leave this much of the half period free, so the rule does not swing.
constexpr double kComebackMargin = 0.75;

}  // namespace

float RenderScale(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::kBalanced: return 0.75f;
    case RenderQuality::kLight: return 0.5f;
    default: return 1.0f;
  }
}

void QualityGovernor::SetCeiling(RenderQuality best) {
  ceiling_ = best;
  quality_ = best;
  stretchedMs_ = 0;
  Changed();
}

uint32_t QualityGovernor::Period(uint32_t requestedMs) const {
  return std::max(requestedMs, stretchedMs_);
}

void QualityGovernor::Changed() {
  sum_ = 0;
  frames_ = 0;
  settling_ = kSettlingFrames;
}

bool QualityGovernor::OnFrame(double seconds, uint32_t requestedMs) {
  if (settling_ > 0) {
    --settling_;
    return false;
  }
  sum_ += seconds;
  ++frames_;
  const uint32_t period = Period(requestedMs);
  if (frames_ < std::max(kMinWindowFrames, int(kWindowSeconds * 1000.0 / std::max(1u, period))))
    return false;
  const double average = sum_ / frames_;
  sum_ = 0;
  frames_ = 0;
  const double half = period / 2000.0;
  if (average > half) {
    if (quality_ != RenderQuality::kLight) {
      quality_ = RenderQuality(uint32_t(quality_) + 1);
    } else {
      const auto needed = uint32_t(std::ceil(average * 2000.0));
      if (period >= kLongestPeriodMs || needed <= period) return false;
      stretchedMs_ = std::min(needed, kLongestPeriodMs);
    }
    Changed();
    return true;
  }
  // Room to spare: first the pace comes back, then the quality, each while the estimate of its
  // cost (all of the frame growing with the pixels) still fits.
  if (stretchedMs_ > requestedMs) {
    const auto needed = uint32_t(std::ceil(average * 2000.0 / kComebackMargin));
    if (needed >= stretchedMs_) return false;
    stretchedMs_ = needed > requestedMs ? needed : 0;
    Changed();
    return true;
  }
  if (quality_ == ceiling_) return false;
  const auto better = RenderQuality(uint32_t(quality_) - 1);
  const double growth = std::pow(RenderScale(better) / RenderScale(quality_), 2.0);
  if (average * growth > half * kComebackMargin) return false;
  quality_ = better;
  Changed();
  return true;
}

}  // namespace player
