#include "lights/underwater.h"

FakeUndervater::FakeUndervater() { underwaterSpeed.SetScale(0.02f, 0.0f); }

void FakeUndervater::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "underwaterSpeed", underwaterSpeed, ReadStore::Notify);
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(FakeUndervater)
