#include "effects/fx_constructor.h"

DS_FX_Constructor::DS_FX_Constructor(const DS_FX_Constructor& o)
    : DS_ABObj_Constructor(o),
      speed(o.speed),
      useScene(o.useScene),
      effectLink(o.effectLink),
      brushGuid(o.brushGuid),
      brushName(o.brushName),
      brushFlag(o.brushFlag) {}

void DS_FX_Constructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "speed", speed, ReadStore::Notify);
  doc::Field(ar, "useScene", useScene);
  doc::GuidField(ar, "brushGuid", brushGuid);
  ar.String("brushName", brushName);
  ar.Bool("brushFlag", brushFlag);
  effectLink.Serialize(ar, "effectLink");
  doc::LevelScope base(ar, DS_ABObj_Constructor::kClassName, DS_ABObj_Constructor::kVersion);
  DS_ABObj_Constructor::Serialize(ar, base.version);
}
