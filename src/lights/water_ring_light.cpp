#include "lights/water_ring_light.h"

DS_WaterRingLight::DS_WaterRingLight() {
  dropsPerMinute.SetScale(1.0f / 60.0f, 0.0f);
  highlight.SetScale(0.01f, 0.0f);
  highlightPower.SetScale(0.8f, 0.0f);
}

void DS_WaterRingLight::Serialize(doc::Archive& ar, uint32_t version) {
  if (version >= 2) {
    doc::Field(ar, "waterSpeed", waterSpeed);
    doc::Field(ar, "rowDensity", rowDensity);
    doc::Field(ar, "columnDensity", columnDensity);
    doc::Field(ar, "dropStrength", dropStrength);
    doc::Field(ar, "persistence", persistence);
    doc::Field(ar, "refractionDepth", refractionDepth);
    // Notified so that the scaled values follow.
    doc::Field(ar, "dropsPerMinute", dropsPerMinute, ReadStore::Notify);
    doc::Field(ar, "highlight", highlight, ReadStore::Notify);
    doc::Field(ar, "highlightPower", highlightPower, ReadStore::Notify);
  }
  doc::Field(ar, "waterMode", waterMode);
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(DS_WaterRingLight)
