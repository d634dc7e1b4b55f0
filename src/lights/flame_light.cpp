#include "lights/flame_light.h"

DS_FlameLight::HeatHaze::HeatHaze() {
  hazeSpeed.SetScale(0.001f, 0.0f);
  hazeStrength.SetScale(0.002f, 0.0f);
  hazeScale.SetScale(-0.009f, 1.0f);
}

DS_FlameLight::DS_FlameLight() { flameSpeed.SetScale(0.02f, 0.0f); }

void DS_FlameLight::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "flameOn", flameOn);
  doc::Field(ar, "hazeOn", hazeOn);
  doc::Field(ar, "flameBase", flameBase);
  // The speeds and scaled values are notified so that their floats follow.
  doc::Field(ar, "flameSpeed", flameSpeed, ReadStore::Notify);
  heatHaze.distortionMap.Serialize(ar, "distortionMap");
  heatHaze.hazeEffect.Serialize(ar, "hazeEffect");
  doc::Field(ar, "hazeSpeed", heatHaze.hazeSpeed, ReadStore::Notify);
  doc::Field(ar, "hazeStrength", heatHaze.hazeStrength, ReadStore::Notify);
  doc::Field(ar, "hazeScale", heatHaze.hazeScale, ReadStore::Notify);
  flameTexture.Serialize(ar, "flameTexture");
  noiseTexture.Serialize(ar, "noiseTexture");
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(DS_FlameLight)
