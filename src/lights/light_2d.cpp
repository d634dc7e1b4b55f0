#include "lights/light_2d.h"

doc::Registry<DS_2D_Light>& LightRegistry() {
  static doc::Registry<DS_2D_Light> registry;
  return registry;
}

std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, LightRegistry(), "light");
}

void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour) {
  doc::ParamField(ar, colour, ReadStore::Direct, [&](uint32_t& v) { ar.ULong(field, v); });
}

DS_2D_Light::DS_2D_Light() { pictureBindings.Bind(picture, this, &DS_2D_Light::RebindPicture); }

void DS_2D_Light::Serialize(doc::Archive& ar, uint32_t version) {
  // Version 1 stored no picture: the default link stays.
  if (version >= 2) picture.Serialize(ar, "picture");
}

void DS_2D_Light::SerializeLightLevel(doc::Archive& ar) {
  doc::LevelScope base(ar, kClassName, kVersion);
  DS_2D_Light::Serialize(ar, base.version);
}

DS_REGISTER_LIGHT(DS_2D_Light)
