#include "constructors/other_sprites.h"

// None of these levels changes with its version, except the static object's.

void DS_GodRayConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "rayAngle", rayAngle);
  SerializeSpriteLevel(ar);
}

void DS_SparkleConstructor::Serialize(doc::Archive& ar, uint32_t) { SerializeSpriteLevel(ar); }

DS_FogConstructor::DS_FogConstructor() {
  alphaMin = 0.2f;
  alphaMax = 1.0f;
  // Set with notification so that the opacity follows; nothing else watches it yet.
  transparency.SetValue(50);
}

void DS_FogConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("driftX", driftX);
  ar.Float("driftY", driftY);
  SerializeSpriteLevel(ar);
}

DS_LightingConstructor::DS_LightingConstructor() {
  blend.SetDefault(1);  // additive
  spareFlag = true;
}

void DS_LightingConstructor::Serialize(doc::Archive& ar, uint32_t) { SerializeSpriteLevel(ar); }

// A new picture sits at the centre of the background picture known now.
DS_StatObjConstructor::DS_StatObjConstructor() {
  objectRect.offsetX.value = ViewRecord().referenceWidth / 2;
  objectRect.offsetY.value = ViewRecord().referenceHeight / 2;
}

void DS_StatObjConstructor::Serialize(doc::Archive& ar, uint32_t version) {
  doc::Field(ar, "objectRect", objectRect);
  doc::Field(ar, "rotationAngle", rotationAngle);
  // Version 1 kept the flips here; the sprite level has held them since.
  if (version == 1) {
    doc::Field(ar, "flipVertical", flipVertical);
    doc::Field(ar, "mirror", mirror);
  }
  SerializeSpriteLevel(ar);
}

void DS_FlowerConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("swayAngle", swayAngle);
  doc::LevelScope base(ar, DS_StatObjConstructor::kClassName, DS_StatObjConstructor::kVersion);
  DS_StatObjConstructor::Serialize(ar, base.version);
}

DS_REGISTER_CONSTRUCTOR(DS_GodRayConstructor)
DS_REGISTER_CONSTRUCTOR(DS_SparkleConstructor)
DS_REGISTER_CONSTRUCTOR(DS_FogConstructor)
DS_REGISTER_CONSTRUCTOR(DS_LightingConstructor)
DS_REGISTER_CONSTRUCTOR(DS_StatObjConstructor)
DS_REGISTER_CONSTRUCTOR(DS_FlowerConstructor)
