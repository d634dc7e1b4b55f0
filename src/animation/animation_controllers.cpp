/*
 * Scales one Rand() draw by 1/32767 and maps it linearly from lo toward hi.
 */
#include "animation/animation_controllers.h"

float RandRange(DS_Random& random, float lo, float hi) {
  const double u = random.Rand() / 32767.0;
  return static_cast<float>(lo + u * (static_cast<double>(hi) - lo));
}
