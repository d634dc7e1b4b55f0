#include "lights/glass_ball_light.h"

DS_GlassBallLight::DS_GlassBallLight() { ballSpeed.SetScale(0.02f, 1.0f); }

void DS_GlassBallLight::Serialize(doc::Archive& ar, uint32_t) {
  highlightPicture.Serialize(ar, "highlightPicture");
  rimPicture.Serialize(ar, "rimPicture");
  shadowPicture.Serialize(ar, "shadowPicture");
  backdropPicture.Serialize(ar, "backdropPicture");
  doc::Field(ar, "ballSpeed", ballSpeed, ReadStore::Notify);  // the scaled speed follows
  doc::Field(ar, "ballPosition", ballPosition);
  doc::Field(ar, "ballSize", ballSize);
  doc::Field(ar, "ballZoom", ballZoom);
  doc::Field(ar, "highlightOn", highlightOn);
  doc::Field(ar, "rimOn", rimOn);
  doc::Field(ar, "shadowOn", shadowOn);
  doc::Field(ar, "backdropMode", backdropMode);
  doc::Field(ar, "ballMotion", ballMotion);
  LightColourField(ar, "topColour", topColour);
  LightColourField(ar, "bottomColour", bottomColour);
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(DS_GlassBallLight)
