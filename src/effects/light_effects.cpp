/*
 * Two screen effects, a brightness pulse and a shifted copy of the picture, each built the same
 * way. The constructor sets defaults and the effect link, and Clone hands the render object its
 * own copy. Serialize writes the effect's fields before the base level. Apply sets the effect's
 * parameters for the frame and ends with DrawThroughEffect.
 */
#include "effects/light_effects.h"

#include <cmath>

#include "player/render_utils.h"

DS_LightFX::DS_LightFX() {
  // With the default amount of 40, scaled is 40 x 0.01 = 0.4.
  amount.SetScale(0.01f, 0.0f);
  speed.SetValue(40);
  effectLink = DS_HLSLEffectFile(76, u"common_res.dll");
}

std::unique_ptr<DS_FX_Constructor> DS_LightFX::Clone() const {
  return std::make_unique<DS_LightFX>(*this);
}

void DS_LightFX::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "amount", amount, ReadStore::Notify);
  doc::Field(ar, "mode", mode);
  doc::LevelScope base(ar, DS_FX_Constructor::kClassName, DS_FX_Constructor::kVersion);
  DS_FX_Constructor::Serialize(ar, base.version);
}

DS_BackgroundCopy::DS_BackgroundCopy() {
  // Its drawing does not use the clock, so the speed stays 0.
  effectLink = DS_HLSLEffectFile(75, u"common_res.dll");
}

std::unique_ptr<DS_FX_Constructor> DS_BackgroundCopy::Clone() const {
  return std::make_unique<DS_BackgroundCopy>(*this);
}

void DS_BackgroundCopy::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "area", area);
  doc::Field(ar, "shiftY", shiftY);
  doc::Field(ar, "shiftX", shiftX);
  doc::LevelScope base(ar, DS_FX_Constructor::kClassName, DS_FX_Constructor::kVersion);
  DS_FX_Constructor::Serialize(ar, base.version);
}

void DS_LightFX::Apply(DS_ABRender& light) {
  if (!effect) return;
  const float e = speed.elapsed;
  float k;
  if (mode.value >= 2) {
    // Noise may stray a little outside 0..1; the flicker keeps that.
    k = float((FractalNoise1D(double(e) * 10, 75, 0.5) + 1) * 0.5);
  } else {
    // k runs from 0 to 1. At e = 0, k is 0.5, so the pulse gives a multiplier of 0.2 with amount
    // 40.
    k = float((std::sin(e * 0.2f) + 1) * 0.5);
    // The threshold is strict, so k = 0.5 blinks off.
    if (mode.value == 1) k = k > 0.5f ? 1.0f : 0.0f;
  }
  effect->SetFloat("multiplier", amount.scaled * k);
  DrawThroughEffect(light);
}

void DS_BackgroundCopy::Apply(DS_ABRender& light) {
  if (!effect) return;
  // For example, offsetX 80 on an 800-pixel-wide picture gives 0.1, and shiftX makes it 1.1.
  float offset[2] = {float(double(area.offsetX.value) / double(light.PictureWidth())),
                     float(double(area.offsetY.value) / double(light.PictureHeight()))};
  if (shiftY.value != 0) offset[1] += 1.0f;
  if (shiftX.value != 0) offset[0] += 1.0f;
  effect->SetFloatArray("offset", offset, 2);
  DrawThroughEffect(light);
}
