#include "effects/waves.h"

#include <cmath>

DS_WavesFX::DS_WavesFX() {
  amplitude.SetScale(0.00025f, 0.0f);
  wavelength.SetScale(0.0005f, 0.001f);
  speed.SetValue(25);
  effectLink = DS_HLSLEffectFile(77, u"common_res.dll");
  BindDirection();
}

DS_WavesFX::DS_WavesFX(const DS_WavesFX& o)
    : DS_FX_Constructor(o),
      amplitude(o.amplitude),
      wavelength(o.wavelength),
      angle(o.angle),
      flip(o.flip) {
  BindDirection();
}

std::unique_ptr<DS_FX_Constructor> DS_WavesFX::Clone() const {
  return std::make_unique<DS_WavesFX>(*this);
}

void DS_WavesFX::BindDirection() {
  bindings.Bind(angle, this, &DS_WavesFX::UpdateDirection);
  bindings.Bind(flip, this, &DS_WavesFX::UpdateDirection);
  UpdateDirection();
}

void DS_WavesFX::UpdateDirection() {
  const float theta = (360.0f - static_cast<float>(angle.value)) * 3.1415927f / 180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  direction = {c, s};
  displacement = flip.value == 0 ? math::Vec2{-s, c} : math::Vec2{-c, -s};
}

void DS_WavesFX::Serialize(doc::Archive& ar, uint32_t) {
  doc::Field(ar, "amplitude", amplitude, ReadStore::Notify);
  doc::Field(ar, "wavelength", wavelength, ReadStore::Notify);
  doc::Field(ar, "angle", angle);
  doc::Field(ar, "flip", flip);
  // Angle and flip are stored without notification: the clone the render object gets
  // computes its direction from them.
  doc::LevelScope base(ar, DS_FX_Constructor::kClassName, DS_FX_Constructor::kVersion);
  DS_FX_Constructor::Serialize(ar, base.version);
}

UvRect DS_WavesFX::SceneReadRect() const {
  const float reach = std::fabs(amplitude.scaled);
  return painted.Grown(reach * std::fabs(displacement.x), reach * std::fabs(displacement.y));
}

const char* DS_WavesFX::TexelForPixelTechnique() const {
  return std::fabs(displacement.x) < 1e-5f ? "MainFXVertical" : nullptr;
}

void DS_WavesFX::Apply(DS_ABRender& light) {
  // A link neither the document nor the module resolves draws nothing.
  if (!effect) return;
  // The shader's phase grows against the direction of travel, so the crests move along it.
  const float travel[2] = {-direction.x, -direction.y};
  const float moved[2] = {displacement.x, displacement.y};
  effect->SetFloatArray("direction", travel, 2);
  effect->SetFloatArray("direction_n", moved, 2);
  effect->SetFloat("frequency", 1.0f / wavelength.scaled);
  effect->SetFloat("amplitude", amplitude.scaled);
  effect->SetFloat("time", speed.elapsed * 0.08f);
  DrawThroughEffect(light);
}
