/*
 * The same two Apply steps drawn onto the 2D light: a clock-driven multiplier or a pixel offset in
 * picture coordinates, then the shared drawing step.
 */
#include <cmath>

#include "effects/light_effects.h"
#include "lights/light_2d.h"
#include "player/render_utils.h"

void DS_LightFX::Apply(DS_2D_Light& light) {
  if (!effect) return;
  const float e = speed.elapsed;
  float k;
  if (mode.value >= 2) {
    // Noise may stray a little outside 0..1; the flicker keeps that.
    k = float((FractalNoise1D(double(e) * 10, 75, 0.5) + 1) * 0.5);
  } else {
    k = float((std::sin(e * 0.2f) + 1) * 0.5);
    // The sine is folded to fully on or off, giving equal halves of each period.
    if (mode.value == 1) k = k > 0.5f ? 1.0f : 0.0f;
  }
  effect->SetFloat("multiplier", amount.scaled * k);
  DrawThroughEffect(light);
}

void DS_BackgroundCopy::Apply(DS_2D_Light& light) {
  if (!effect) return;
  float offset[2] = {float(double(area.offsetX.value) / double(light.PictureWidth())),
                     float(double(area.offsetY.value) / double(light.PictureHeight()))};
  if (shiftY.value != 0) offset[1] += 1.0f;
  if (shiftX.value != 0) offset[0] += 1.0f;
  effect->SetFloatArray("offset", offset, 2);
  DrawThroughEffect(light);
}
