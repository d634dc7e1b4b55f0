#include "lights/fake_lake.h"

FakeLake2D::FakeLake2D() {
  lakeSpeed.SetScale(0.02f, 0.0f);
  bumpTiling.SetScale(0.01f, 0.0f);
  lakeHeight.SetScale(-0.005f, 0.5f);
  bumpFade.SetScale(0.01f, 0.0f);
  tintOpacity.SetScale(0.008f, 0.0f);
  tintFade.SetScale(0.01f, 0.0f);
}

void FakeLake2D::Serialize(doc::Archive& ar, uint32_t version) {
  if (version >= 2) {
    // Notified so that the scaled values follow.
    doc::Field(ar, "bumpTiling", bumpTiling, ReadStore::Notify);
    doc::Field(ar, "lakeSpeed", lakeSpeed, ReadStore::Notify);
    doc::Field(ar, "lakeHeight", lakeHeight, ReadStore::Notify);
    doc::Field(ar, "bumpFade", bumpFade, ReadStore::Notify);
    doc::Field(ar, "tintOpacity", tintOpacity, ReadStore::Notify);
    doc::Field(ar, "tintFade", tintFade, ReadStore::Notify);
    doc::Field(ar, "bumpAmplitude", bumpAmplitude);
    doc::Field(ar, "bandHeight", bandHeight);
    doc::Field(ar, "reflectionSize", reflectionSize);
    LightColourField(ar, "tintColour", tintColour);
  }
  {
    // The document resources keep the brush images they read, so a bump map that came with the
    // document goes out with it again; the reference only has to name it.
    doc::GroupScope ref(ar, "bumpMapRef");
    doc::GuidField(ar, "guid", bumpMapRef.guid);
    ar.String("moduleName", bumpMapRef.moduleName);
    ar.Bool("flag", bumpMapRef.flag);
  }
  SerializeLightLevel(ar);
}

DS_REGISTER_LIGHT(FakeLake2D)
