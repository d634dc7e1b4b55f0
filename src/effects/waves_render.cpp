#include "effects/waves.h"
#include "lights/light_2d.h"

void DS_WavesFX::Apply(DS_2D_Light& light) {
  // A link neither the document nor the module resolves draws nothing.
  if (!effect) return;
  // The shader's phase grows against the direction of travel, so the crests move along it.
  const float travel[2] = {-direction.x, -direction.y};
  const float moved[2] = {displacement.x, displacement.y};
  effect->SetFloatArray("direction", travel, 2);
  effect->SetFloatArray("direction_n", moved, 2);
  effect->SetFloat("frequency", 1.0f / wavelength.scaled);
  effect->SetFloat("amplitude", amplitude.scaled);
  effect->SetFloat("time", speed.elapsed * 0.08f);
  DrawThroughEffect(light);
}
