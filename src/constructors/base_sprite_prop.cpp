#include "constructors/base_sprite_prop.h"

#include <algorithm>
#include <cmath>

#include "document/doc_res_manager.h"
#include "render/abrender.h"
#include "render/render_context.h"

float SwayLean(float v, float swayAngle) {
  constexpr float kPi = 3.1415927410125732f;
  // Library functions in double on a single-precision argument, rounded back.
  const float s = static_cast<float>(std::sin(static_cast<double>(v)));
  const float d = s * swayAngle + 90.0f;
  const float t =
      static_cast<float>(std::tan(static_cast<double>((180.0f - d) * 2.0f * kPi / 360.0f)));
  return 1.0f / t;
}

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

bool DS_BaseSpriteProp::StepAlpha(DS_Sprite& s) const {
  s.alpha += frameStep * s.alphaRate;
  if (s.alpha < alphaMin) {
    s.alpha = alphaMin;
    s.alphaRate = -s.alphaRate;
    return true;
  }
  if (s.alpha > alphaMax) {
    s.alpha = alphaMax;
    s.alphaRate = -s.alphaRate;
  }
  return false;
}

void DS_BaseSpriteProp::FadeOrRespawn(DS_Sprite& s) {
  if (StepAlpha(s)) {
    InitSprite(s);
    s.alpha = alphaMin;  // the new place may have drawn an alpha of its own
  }
  s.RefreshColour(spriteColour.value, opacity());
}

DS_ABObj* DS_BaseSpriteProp::CreateRenderObject(const DS_RenderContext& context) {
  PlayIn(context.scene);
  return new DS_SpriteArrayObj(context, Clone());
}

// ---- the sprite array ----

DS_SpriteArrayObj::DS_SpriteArrayObj(const DS_RenderContext& context, DS_BaseSpriteProp* props)
    : properties(props), device_(context.device) {
  owner = props;
  DS_DocResManager& manager = context.resources;
  const ImageFrames& set = props->textureSource == 1 ? manager.GetSpriteFrames(props->image)
                                                     : manager.GetImageFrames(props->image);
  frames = set.frames;
  frameDurations = set.frameDurations;
  imageWidth = static_cast<int>(set.imageWidth);
  imageHeight = static_cast<int>(set.imageHeight);
  aspect = set.aspect;
  if (!props->overlayImage.name.empty()) {
    const ImageFrames& second = manager.GetImageFrames(props->overlayImage);
    if (!second.frames.empty()) overlay = second.frames.front();
  }
  // Runs the handler at once with the current count: buffers and sprites are made here.
  bindings.Bind(props->spriteCount, this, &DS_SpriteArrayObj::OnCount);
}

DS_SpriteArrayObj::~DS_SpriteArrayObj() = default;

unsigned DS_SpriteArrayObj::DrawnCount() const {
  return std::min<uint32_t>(properties->spriteCount.value, kMaxQuadsPerMesh);
}

void DS_SpriteArrayObj::OnCount(uint32_t) {
  const unsigned n = DrawnCount();
  if (n == 0) {
    // Nothing to draw: without buffers the sprites stop showing, and keep moving out of sight
    // like any hidden surplus.
    vertexBuffer.reset();
    indexBuffer.reset();
    vertexCount = triangleCount = 0;
    return;
  }
  BuildQuads(device_, static_cast<int>(n));
  while (sprites.size() < n) CreateSprite();
}

void DS_SpriteArrayObj::CreateSprite() {
  const DS_BaseSpriteProp& p = *properties;
  DS_Sprite& s = sprites.emplace_back();
  // A strip of N frames has frames N times narrower than the image; a strip of no frames is
  // drawn as one.
  s.aspect = aspect;
  if (p.stripAnimated) s.aspect *= static_cast<float>(std::max(p.stripFrames, 1u));
  s.scale = properties->Random().Range(p.scaleMin, p.scaleMax);
  s.SetSize(static_cast<float>(p.spriteSize.value));
  s.alphaRate = p.alphaSpeed * properties->Random().Sign();
  s.RefreshColour(p.spriteColour.value, p.opacity());
  properties->InitSprite(s);
}

void DS_SpriteArrayObj::StepStrip(unsigned frameCount) {
  const float t = properties->lastTime;
  if (t - stripLastSwitch > 1.0f / properties->stripRate) {
    stripFrame = (stripFrame + 1) % frameCount;
    stripLastSwitch = t;
  } else if (stripLastSwitch > t) {
    stripLastSwitch = 0.0f;  // the clock went back
  }
}

void DS_SpriteArrayObj::Update(float time) {
  DS_BaseSpriteProp& p = *properties;
  const unsigned count = DrawnCount();
  if (static_cast<unsigned>(vertexCount / 4) != count) return;
  p.AdvanceClock(time);
  for (DS_Sprite& s : sprites) p.UpdateSprite(s);
  const bool changed = Advance(p.clock);
  // Such arrays visibly move only when the image turns to its next frame.
  if (p.stepOnFrameChange.value != 0 && !changed) return;
  DX_V::PCT* v = Lock();
  if (!v) return;
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (p.mirror.value != 0) std::swap(u0, u1);
  if (p.flipVertical.value != 0) std::swap(v0, v1);
  // A strip of no frames is drawn as one frame: the whole image.
  const unsigned stripFrames = std::max(p.stripFrames, 1u);
  auto sprite = sprites.begin();
  for (unsigned i = 0; i < count; ++i, ++sprite) {
    const DS_Sprite& s = *sprite;
    if (p.stripAnimated) {
      StepStrip(stripFrames);
      u0 = static_cast<float>(stripFrame) / static_cast<float>(stripFrames);
      u1 = static_cast<float>(stripFrame + 1) / static_cast<float>(stripFrames);
    }
    const math::Vec3 c = s.Corner();
    const math::Vec3 ex = s.axisX * (2 * s.halfWidth);
    const math::Vec3 ey = s.axisY * (2 * s.halfHeight);
    const math::Vec3 corners[4] = {c + ey, c, c + ex + ey, c + ex};
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
    for (int k = 0; k < 4; ++k)
      v[4 * i + k] = {corners[k].x, corners[k].y, corners[k].z, s.colour, uv[k][0], uv[k][1]};
  }
  Unlock();
}

void DS_SpriteArrayObj::Render(DS_ABRender& target) { target.DrawSpriteArray(*this); }

void DS_SpriteArrayObj::DrawPlacement(DS_ABRender& target, int arg) {
  PlacementQuad quad;
  properties->GetPlacementQuad(quad);
  DS_SimpleMesh<DX_V::PC> mesh;
  SetQuadPC(device_, mesh, 0x88000000u, quad);
  target.DrawPointSprites(mesh, staticObject ? 1 : 0, arg != 0);
}

void DS_SpriteArrayObj::OnScreenResize() { properties->PixelsFromFractions(); }

bool DS_SpriteArrayObj::HitTest(const int point[2]) {
  return properties->HitTest(static_cast<float>(point[0]), static_cast<float>(point[1]));
}

int32_t DS_SpriteArrayObj::BlendSetting() const { return properties->blend.value; }
