#include "constructors/grass.h"

// The grass level's version changes nothing.
void DS_GrassConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("swayAngle", swayAngle);
  SerializeSpriteLevel(ar);
}

DS_REGISTER_CONSTRUCTOR(DS_GrassConstructor)
