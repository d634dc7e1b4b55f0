#include "effects/light_effects.h"

DS_REGISTER_CONSTRUCTOR(DS_LightFX)
DS_REGISTER_CONSTRUCTOR(DS_BackgroundCopy)

DS_LightFX::DS_LightFX() {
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
