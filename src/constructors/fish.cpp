#include "constructors/fish.h"

// The fish level's version changes nothing.
void DS_FishConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("maxSpeedX", maxSpeedX);
  ar.Float("maxSpeedY", maxSpeedY);
  SerializeSpriteLevel(ar);
}

void DS_BirdConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::LevelScope fish(ar, DS_FishConstructor::kClassName, DS_FishConstructor::kVersion);
  DS_FishConstructor::Serialize(ar, fish.version);
}

DS_GhostConstructor::DS_GhostConstructor() {
  maxSpeedX = 50.0f;
  maxSpeedY = 50.0f;
  alphaSpeed = 0.66f;
  // Set with notification so that the opacity follows; nothing else watches it yet.
  transparency.SetValue(50);
  scaleMin = 1.0f;
  scaleMax = 1.0f;
}

void DS_GhostConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::LevelScope fish(ar, DS_FishConstructor::kClassName, DS_FishConstructor::kVersion);
  DS_FishConstructor::Serialize(ar, fish.version);
}

DS_REGISTER_CONSTRUCTOR(DS_FishConstructor)
DS_REGISTER_CONSTRUCTOR(DS_BirdConstructor)
DS_REGISTER_CONSTRUCTOR(DS_GhostConstructor)
