#include "constructors/base_sprite_prop.h"

#include "document/doc_res_manager.h"
#include "render/sprite.h"
#include "render/sprite_array.h"

DS_BaseSpriteProp::DS_BaseSpriteProp() { transparency.SetScale(-2.55f, 255.0f); }

void DS_BaseSpriteProp::SerializeSpriteLevel(doc::Archive& ar) {
  doc::LevelScope level(ar, kClassName, kVersion);
  DS_BaseSpriteProp::Serialize(ar, level.version);
}

// Unlike every other class, the sprite level holds its base level before its own fields.
void DS_BaseSpriteProp::Serialize(doc::Archive& ar, uint32_t version) {
  {
    doc::LevelScope view(ar, DS_ViewObjCtrl::kClassName, DS_ViewObjCtrl::kVersion);
    DS_ViewObjCtrl::Serialize(ar, view.version);
  }
  doc::Field(ar, "spriteCount", spriteCount);
  // Before version 3 the speed lived here rather than in the view level.
  if (version < 3) doc::Field(ar, "speed", speed);
  doc::Field(ar, "spriteSize", spriteSize);
  // Told, so that the opacity follows.
  doc::Field(ar, "transparency", transparency, ReadStore::Notify);
  doc::Field(ar, "blend", blend);
  doc::ParamField(ar, spriteColour, ReadStore::Direct,
                  [&](uint32_t& v) { ar.ULong("spriteColour", v); });
  ar.Float("alphaSpeed", alphaSpeed);
  ar.Float("alphaMin", alphaMin);
  ar.Float("alphaMax", alphaMax);
  ar.Float("scaleMin", scaleMin);
  ar.Float("scaleMax", scaleMax);
  if (version == 1) {
    doc::List(ar, "legacyImages", legacyImages, [&](ResRecord& r) { ar.Record(nullptr, r); });
    ar.Record("legacyOverlay", legacyOverlay);
  } else if (version >= 2) {
    image.Serialize(ar, "image");
    overlayImage.Serialize(ar, "overlayImage");
  }
  ar.UInt("spareCount", spareCount);
  ar.Float("spareRate", spareRate);
  ar.UInt("stripFrames", stripFrames);
  ar.Float("stripRate", stripRate);
  ar.Bool("stripAnimated", stripAnimated);
  if (version == 1) {
    doc::List(ar, "legacyDurations", legacyDurations, [&](float& d) { ar.Float(nullptr, d); });
  }
  if (version >= 4) ar.Int("textureSource", textureSource);
  if (version >= 5) {
    doc::Field(ar, "flipVertical", flipVertical);
    doc::Field(ar, "mirror", mirror);
  }
  if (version >= 6) doc::Field(ar, "stepOnFrameChange", stepOnFrameChange);
}

void DS_BaseSpriteProp::ConvertLegacy(DS_DocResManager& manager) {
  if (image.name.empty() && !legacyImages.empty())
    image.Set(manager.ConvertLegacyFrames(legacyImages, legacyDurations));
  if (!legacyOverlay.name.empty()) overlayImage.Set(manager.ConvertLegacyImage(legacyOverlay));
  // The manager holds the frames now; converting again would register them twice.
  legacyImages.clear();
  legacyDurations.clear();
  legacyOverlay = ResRecord();
}

void DS_BaseSpriteProp::FadeOrRespawn(DS_Sprite& s) {
  s.alpha += frameStep * s.alphaRate;
  if (s.alpha < alphaMin) {
    InitSprite(s);
    s.alpha = alphaMin;
    s.alphaRate = -s.alphaRate;
  } else if (s.alpha > alphaMax) {
    s.alpha = alphaMax;
    s.alphaRate = -s.alphaRate;
  }
  s.RefreshColour(*this);
}

DS_ABObj* DS_BaseSpriteProp::CreateRenderObject(const DS_RenderContext& context) {
  return new DS_SpriteArrayObj(context, Clone());
}
