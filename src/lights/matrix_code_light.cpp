#include "lights/matrix_code_light.h"

DS_MatrixCodeLight::DS_MatrixCodeLight() { codeFade.SetScale(-0.01f, 1.0f); }

void DS_MatrixCodeLight::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "cellSize", cellSize);
  doc::Field(ar, "codeDensity", codeDensity);
  doc::Field(ar, "flickerCount", flickerCount);
  doc::Field(ar, "sparkleOn", sparkleOn);
  doc::Field(ar, "backgroundMode", backgroundMode);
  doc::Field(ar, "streamMode", streamMode);
  LightColourField(ar, "codeColour", codeColour);
  LightColourField(ar, "brightColour", brightColour);
  doc::Field(ar, "codeFade", codeFade, ReadStore::Notify);  // the glyph alpha follows
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(DS_MatrixCodeLight)
