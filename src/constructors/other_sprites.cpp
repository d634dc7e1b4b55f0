#include "constructors/other_sprites.h"

#include <algorithm>
#include <cmath>

#include "render/sprite.h"
#include "render/sprite_array.h"

namespace {

constexpr float kPi = 3.1415927f;

bool IsOdd(int r) { return r % 2 != 0; }

// Library functions in double on a single-precision argument, rounded back.
float TanF(float v) { return static_cast<float>(std::tan(static_cast<double>(v))); }

// A sideways speed of a god ray: 20u - 10 pixels per clock second.
float RaySpeed(DS_Random& random) { return 20.0f * random.Uniform() - 10.0f; }

// Beyond this a shaft lies practically flat; the slant of a flat shaft (0 or 360 degrees) would
// be infinite and put no drawable corner on the screen.
constexpr float kFlattestSlant = 1000.0f;

}  // namespace

// None of these levels changes with its version, except the static object's.

void DS_GodRayConstructor::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "rayAngle", rayAngle);
  SerializeSpriteLevel(ar);
}

void DS_SparkleConstructor::Serialize(doc::Archive& ar, uint32_t) { SerializeSpriteLevel(ar); }

DS_FogConstructor::DS_FogConstructor() {
  alphaMin = 0.2f;
  alphaMax = 1.0f;
  // Set with notification so that the opacity follows; nothing else watches it yet.
  transparency.SetValue(50);
}

void DS_FogConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("driftX", driftX);
  ar.Float("driftY", driftY);
  SerializeSpriteLevel(ar);
}

DS_LightingConstructor::DS_LightingConstructor() {
  blend.SetDefault(1);  // additive
  spareFlag = true;
}

void DS_LightingConstructor::Serialize(doc::Archive& ar, uint32_t) { SerializeSpriteLevel(ar); }

DS_StatObjConstructor::DS_StatObjConstructor(const DS_ViewRecord* view) {
  if (!view) return;
  objectRect.offsetX.value = view->referenceWidth / 2;
  objectRect.offsetY.value = view->referenceHeight / 2;
}

void DS_StatObjConstructor::Serialize(doc::Archive& ar, uint32_t version) {
  doc::Field(ar, "objectRect", objectRect);
  doc::Field(ar, "rotationAngle", rotationAngle);
  // Version 1 kept the flips here; the sprite level has held them since.
  if (version == 1) {
    doc::Field(ar, "flipVertical", flipVertical);
    doc::Field(ar, "mirror", mirror);
  }
  SerializeSpriteLevel(ar);
}

void DS_FlowerConstructor::Serialize(doc::Archive& ar, uint32_t) {
  ar.Float("swayAngle", swayAngle);
  doc::LevelScope base(ar, DS_StatObjConstructor::kClassName, DS_StatObjConstructor::kVersion);
  DS_StatObjConstructor::Serialize(ar, base.version);
}

// ---- god rays ----

void DS_GodRayConstructor::InitSprite(DS_Sprite& s) {
  s.position.x = Random().Range(RegionLeft(), RegionRight());
  const float vx = RaySpeed(Random());
  // Half the region's height from the picture's top: with the whole picture as region, the ray's
  // middle is the picture's.
  s.position.y = (RegionBottom() - RegionTop()) * 0.5f;
  s.position.z = 0.0f;
  std::fill(std::begin(s.motion), std::end(s.motion), 0.0f);
  s.motion[3] = vx;
  s.halfWidth = static_cast<float>(spriteSize.value) * 0.5f;
  s.halfHeight = static_cast<float>(View().referenceHeight) * 0.5f;
  // The shaft's axis leans by the cotangent of its angle to the horizon.
  const uint32_t b = rayAngle.value;
  const float theta = static_cast<float>(b > 179 ? 360u - b : 180u - b) * 2.0f * kPi / 360.0f;
  const float slant = std::clamp(1.0f / TanF(theta), -kFlattestSlant, kFlattestSlant);
  s.axisY = {slant, 1.0f, 0.0f};
  s.alpha = Random().Uniform();
}

void DS_GodRayConstructor::UpdateSprite(DS_Sprite& s) {
  float& vx = s.motion[3];
  float& vy = s.motion[4];
  if (clock - s.timer > 0.25f) {
    s.timer = clock;
    if (IsOdd(Random().Rand())) {
      vx = RaySpeed(Random());
      vy = 0.0f;
      s.motion[5] = 0.0f;
    }
  }
  s.position.x += frameStep * vx;
  s.position.y += frameStep * vy;
  FadeOrRespawn(s);
}

// ---- sparkles ----

void DS_SparkleConstructor::InitSprite(DS_Sprite& s) {
  const float vx = 50.0f * Random().Uniform() - 25.0f;
  const float vy = 50.0f * Random().Uniform() - 25.0f;
  s.position = RandomPointInRegion();
  std::fill(std::begin(s.motion), std::end(s.motion), 0.0f);
  s.motion[3] = vx;
  s.motion[4] = vy;
  s.alpha = Random().Uniform();
}

void DS_SparkleConstructor::UpdateSprite(DS_Sprite& s) {
  s.position.x += frameStep * s.motion[3];
  s.position.y += frameStep * s.motion[4];
  FadeOrRespawn(s);
  // Square whatever the image's aspect.
  const float d = s.scale * static_cast<float>(spriteSize.value) * 0.5f;
  s.halfWidth = d * 0.5f * (1.0f + s.alpha);
  s.halfHeight = d * 0.5f + s.alpha * s.halfWidth * 0.5f;
}

// ---- fog ----

void DS_FogConstructor::InitSprite(DS_Sprite& s) {
  s.position = RandomPointInRegion();
  const float vx = Random().Range(-driftX, driftX);
  const float vy = Random().Range(-driftY, driftY);
  std::fill(std::begin(s.motion), std::end(s.motion), 0.0f);
  s.motion[3] = vx;
  s.motion[4] = vy;
  s.alpha = Random().Uniform();
  // Radians turned every frame, whatever the clock does.
  s.rotation = math::RotationZ(0.008f * Random().Uniform() - 0.004f);
}

void DS_FogConstructor::UpdateSprite(DS_Sprite& s) {
  float& vx = s.motion[3];
  float& vy = s.motion[4];
  s.position.x += frameStep * vx;
  s.position.y += frameStep * vy;
  // Fog only breathes: it is never placed again.
  StepAlpha(s);
  // The centre stays in the region; the patch itself may reach beyond it.
  if (s.position.y > RegionBottom()) vy = -std::fabs(vy);
  if (s.position.y < RegionTop()) vy = std::fabs(vy);
  if (s.position.x < RegionLeft()) vx = std::fabs(vx);
  if (s.position.x > RegionRight()) vx = -std::fabs(vx);
  s.axisX = math::TransformNormal(s.axisX, s.rotation);
  s.axisY = math::TransformNormal(s.axisY, s.rotation);
  s.RefreshColour(spriteColour.value, opacity());
}

// ---- lightning ----

void DS_LightingConstructor::InitSprite(DS_Sprite& s) {
  s.SetSize(static_cast<float>(spriteSize.value));
  // The whole bolt inside the region (a region narrower than the bolt gives a place between the
  // two bounds whichever way round they are).
  s.position.x = Random().Range(RegionLeft() + s.halfWidth, RegionRight() - s.halfWidth);
  s.position.y = Random().Range(RegionTop() + s.halfHeight, RegionBottom() - s.halfHeight);
  s.position.z = 0.0f;
  // Tilted by up to a sixteenth of a turn either way, and mirrored half of the time.
  const float tilt = 0.7853982f * Random().Uniform() - 0.3926991f;
  const math::Matrix m = math::RotationZ(tilt);
  s.axisX = math::TransformNormal({Random().Sign(), 0.0f, 0.0f}, m);
  s.axisY = math::TransformNormal({0.0f, 1.0f, 0.0f}, m);
  s.alpha = 0.0f;
}

void DS_LightingConstructor::UpdateSprite(DS_Sprite& s) {
  if (s.alpha != 0.0f) {
    s.alpha -= frameStep * 6.0f;
    if (clock - s.timer > 0.15f) {
      s.timer = clock;
      if (IsOdd(Random().Rand())) s.alpha = 1.0f;  // a flicker
    }
  } else if (clock - s.timer > 1.0f) {
    s.timer = clock;
    if (IsOdd(Random().Rand())) {
      InitSprite(s);  // a new strike elsewhere
      s.alpha = 1.0f;
    }
  }
  if (s.alpha < 0.0f) {
    s.alpha = 0.0f;
    s.timer = clock;
  }
  s.RefreshColour(spriteColour.value, opacity());
}

// ---- static pictures ----

DS_ABObj* DS_StatObjConstructor::CreateRenderObject(const DS_RenderContext& context) {
  DS_ABObj* object = DS_BaseSpriteProp::CreateRenderObject(context);
  static_cast<DS_SpriteArrayObj*>(object)->staticObject = true;
  return object;
}

void DS_StatObjConstructor::GetPlacementQuad(PlacementQuad quad) const {
  SetPlacementCorners(quad, objectRect);
}

void DS_StatObjConstructor::InitSprite(DS_Sprite& s) {
  s.position = {static_cast<float>(objectRect.offsetX.value),
                static_cast<float>(objectRect.offsetY.value), 0.0f};
  s.SetSize(static_cast<float>(spriteSize.value));
  s.RefreshColour(spriteColour.value, opacity());
  // Counter-clockwise on the screen, whose y grows downward.
  objectRotation = math::RotationZ(-static_cast<float>(rotationAngle.value) * kPi / 180.0f);
  s.axisX = math::TransformNormal({1.0f, 0.0f, 0.0f}, objectRotation);
  s.axisY = math::TransformNormal({0.0f, 1.0f, 0.0f}, objectRotation);
  // The turned picture's bounding box.
  const float ax = std::fabs(s.axisX.x * s.halfWidth), bx = std::fabs(s.axisY.x * s.halfHeight);
  const float ay = std::fabs(s.axisY.y * s.halfHeight), by = std::fabs(s.axisX.y * s.halfWidth);
  const float x = s.position.x, y = s.position.y;
  objectRect.left.SetValue(TruncatedPixel(x - ax - bx));
  objectRect.right.SetValue(TruncatedPixel(x + ax + bx));
  objectRect.top.SetValue(TruncatedPixel(y - ay - by));
  objectRect.bottom.SetValue(TruncatedPixel(y + ay + by));
}

void DS_FlowerConstructor::UpdateSprite(DS_Sprite& s) {
  const float lean = SwayLean(clock + s.motion[4], swayAngle);
  s.axisY = math::TransformNormal({lean, 1.0f, 0.0f}, objectRotation);
  // The bottom edge's centre stays where the static placement put it; the top moves.
  s.position.x = static_cast<float>(objectRect.offsetX.value) - s.axisX.x * s.halfHeight * lean;
  s.position.y = static_cast<float>(objectRect.offsetY.value) - s.axisX.y * s.halfHeight * lean;
}
