#include "lights/water_ring_light.h"

#include <algorithm>
#include <cmath>

#include "document/doc_res_manager.h"
#include "render/random.h"
#include "render/render_context.h"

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

// The water ring light while playing: a height field simulated on the processor, drawn as one
// lit, refracting triangle strip through an orthographic camera looking straight down.
namespace {

using gfx::RenderState;
using gfx::StageState;

// The eye sits this high above the surface, looking down.
constexpr float kEyeHeight = 120.0f;
// Half the height of the surface in world units; its width follows the picture.
constexpr float kHalfHeight = 15.0f;
// Refracted rays end on this sphere around the origin (35 squared), from 20 units below.
constexpr float kBedRadiusSquared = 1225.0f;
constexpr float kBedDepth = 20.0f;
// 16-bit indices address this many grid points.
constexpr uint64_t kMaxCells = 65536;

// A grid dimension from a float product, truncated; sizes a picture of no or extreme
// proportions would give are held to a sane range.
uint64_t TruncCount(float v) {
  if (!(v > 0.0f)) return 0;
  return v > 1.0e6f ? uint64_t(1000000) : uint64_t(v);
}

void SetStage(gfx::Device& d, int stage, gfx::TextureOp colourOp, gfx::TextureOp alphaOp) {
  d.SetTextureStageState(stage, StageState::ColorOp, uint32_t(colourOp));
  d.SetTextureStageState(stage, StageState::ColorArg1, gfx::ta::kTexture);
  d.SetTextureStageState(stage, StageState::AlphaOp, uint32_t(alphaOp));
  d.SetTextureStageState(stage, StageState::AlphaArg1, gfx::ta::kTexture);
}

// Objects are drawn unlit over the lit water; lighting comes back for the water's next draw.
class UnlitScope {
 public:
  explicit UnlitScope(gfx::Device* d) : d_(d) {
    if (d_) d_->SetRenderState(RenderState::Lighting, 0);
  }
  ~UnlitScope() {
    if (d_) d_->SetRenderState(RenderState::Lighting, 1);
  }
  UnlitScope(const UnlitScope&) = delete;
  UnlitScope& operator=(const UnlitScope&) = delete;

 private:
  gfx::Device* d_;
};

}  // namespace

// ---- refraction table ----

const RefractionTable& TheRefractionTable() {
  static const RefractionTable table = [] {
    RefractionTable t{};
    constexpr float kWaterIndex = 1.333f;
    for (int i = 0; i < 256; ++i) {
      const float a = float(i) / 256.0f;  // cosine of the angle of incidence
      const float b = std::sin(std::acos(a));
      const float c = b / kWaterIndex;
      const float d = std::cos(std::asin(c));
      const uint32_t cube = uint32_t(255 - i) * uint32_t(255 - i) * uint32_t(255 - i);
      t[size_t(i)] = {(b / c) * d - a, -c / b, (cube & 0xFFFF0000u) << 8};
    }
    return t;
  }();
  return table;
}

// ---- water surface ----

void WaterSurface::Init(gfx::Device* d, float sx, float sy, float rowFactor, float columnFactor) {
  const uint64_t c0 = TruncCount(columnFactor * 128.0f);
  uint64_t c = c0 & ~uint64_t(1);
  uint64_t r = TruncCount(float(c0) * (sy / sx) * rowFactor) & ~uint64_t(1);
  // At least one inner point for drops to fall on, and never more rows than a grid of four
  // columns can hold, so the cap below always leaves a usable grid.
  r = std::clamp<uint64_t>(r, 4, kMaxCells / 4);
  c = std::max<uint64_t>(c, 4);
  if (c * r > kMaxCells) c = (kMaxCells / r) & ~uint64_t(1);
  columns = uint32_t(c);
  rows = uint32_t(r);

  sizeX = sx;
  sizeY = sy;
  invSizeX = 1.0f / sx;
  invSizeY = 1.0f / sy;
  meanLevel = 0;
  cells.assign(size_t(columns) * rows, Cell{});

  ReleaseBuffers();
  if (!d) return;
  const std::vector<uint16_t> indices = SpiralIndices(columns, rows);
  indexBuffer = d->CreateIndexBuffer(uint32_t(indices.size() * sizeof(uint16_t)),
                                     gfx::usage::kWriteOnly, gfx::Pool::Default);
  vertexBuffer = d->CreateVertexBuffer(VertexCount() * uint32_t(sizeof(WaterVertex)),
                                       gfx::usage::kDynamic | gfx::usage::kWriteOnly,
                                       WaterVertex::kFVF, gfx::Pool::Default);
  void* p = nullptr;
  if (!indexBuffer || !vertexBuffer || !indexBuffer->Lock(0, 0, &p) || !p) {
    ReleaseBuffers();
    return;
  }
  std::copy(indices.begin(), indices.end(), static_cast<uint16_t*>(p));
  indexBuffer->Unlock();
}

std::vector<uint16_t> WaterSurface::SpiralIndices(uint32_t columns, uint32_t rows) {
  const uint64_t vertexCount = uint64_t(columns) * rows;
  std::vector<uint16_t> out(size_t(2 * vertexCount));
  size_t written = 0;
  auto put = [&](uint32_t r, uint32_t c) {
    if (written == out.size()) return;
    const uint64_t index = uint64_t(r) * columns + c;
    out[written++] = index < vertexCount ? uint16_t(index) : 0;
  };
  for (uint32_t k = 0; written < out.size() && 2 * k < columns && 2 * k < rows; ++k) {
    const uint32_t n = columns - 2 * k, m = rows - 2 * k;
    for (uint32_t c = k; c < k + n; ++c) put(k, c), put(k + 1, c);
    if (m > 1)
      for (uint32_t r = k + 1; r < k + m; ++r) put(r, k + n - 1), put(r, k + n - 2);
    if (n > 1)
      for (uint32_t c = k + n - 1; c-- > k;) put(k + m - 1, c), put(k + m - 2, c);
    if (m > 2)
      for (uint32_t r = k + m - 1; --r > k;) put(r, k), put(r, k + 1);
  }
  return out;
}

void WaterSurface::Drop() {
  if (columns < 3 || rows < 3 || cells.size() != size_t(columns) * rows) return;
  const uint32_t x = uint32_t(scene_random::Rand()) % (columns - 2) + 1;
  const uint32_t y = uint32_t(scene_random::Rand()) % (rows - 2) + 1;
  const float s = dropStrength;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      // Centre a quarter, edge neighbours an eighth, corners a sixteenth of the strength.
      const float share = dx == 0 && dy == 0 ? 0.25f : (dx == 0 || dy == 0 ? 0.125f : 0.0625f);
      At(y + dy, x + dx).velocity -= share * s;
    }
}

void WaterSurface::SubStep() {
  if (cells.empty() || cells.size() != size_t(columns) * rows) return;
  float sum = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      Cell& cell = At(r, c);
      // The first and last rows and the first column hold the water still.
      if (r == 0 || r == rows - 1 || c == 0) {
        cell = {};
        continue;
      }
      const uint32_t P = r - 1, N = r + 1, a = c - 1, n = c + 1 == columns ? 0 : c + 1;
      const float avg =
          (At(P, n).height + At(P, a).height + At(N, a).height + At(N, n).height) / 12.0f +
          (At(r, a).height + At(P, c).height + At(r, n).height + At(N, c).height) / 6.0f;
      cell.velocity = (avg - cell.height) * 0.25f + cell.velocity * damping;
      sum += cell.velocity + cell.height;
    }
  }
  // The level is pulled back to zero so drops do not lower the water for good.
  meanLevel = sum / float(cells.size());
  for (Cell& cell : cells) cell.height = cell.velocity * timeStep - meanLevel + cell.height;
}

void WaterSurface::BuildVertices(WaterVertex* out, const math::Vec3& eye) const {
  const RefractionTable& refraction = table ? *table : TheRefractionTable();
  const float stepX = sizeX / float(columns - 1), stepZ = sizeY / float(rows - 1);
  const float zoom = 1.0f - 0.05f * refractionDepth;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t P = (r + rows - 1) % rows, N = (r + 1) % rows;
    for (uint32_t c = 0; c < columns; ++c) {
      const uint32_t a = (c + columns - 1) % columns, n = (c + 1) % columns;
      const math::Vec3 pos{-sizeX / 2 + float(c) * stepX, At(r, c).height,
                           -sizeY / 2 + float(r) * stepZ};
      const float E = At(P, a).height - At(N, n).height;
      const float F = At(P, c).height - At(N, c).height;
      const float D = At(P, n).height - At(N, a).height;
      const float G = At(r, a).height - At(r, n).height;
      const math::Vec3 normal = math::Normalize({G + E - D, 1.0f, E + F + D});
      const math::Vec3 toEye = math::Normalize(eye - pos);
      const float facing = 255.0f * math::Dot(toEye, normal);
      const int k = facing > 0.0f ? std::min(int(std::lround(facing)), 255) : 0;
      const RefractionEntry& entry = refraction[size_t(k)];
      const math::Vec3 ray = (normal * entry.f0 + toEye) * entry.f1;
      // Where the refracted ray meets the bed, scaled by the depth.
      const math::Vec3 o{pos.x, pos.y - kBedDepth, pos.z};
      const float b = 2.0f * math::Dot(o, ray);
      const float disc = b * b - 4.0f * (math::Dot(o, o) - kBedRadiusSquared);
      const float t = disc >= 0.0f ? refractionDepth * (std::sqrt(disc) - b) / 2.0f : 0.0f;
      WaterVertex& v = out[size_t(r) * columns + c];
      v = {pos.x,
           pos.y,
           pos.z,
           normal.x,
           normal.y,
           normal.z,
           entry.colour,
           zoom * (pos.x + t * ray.x) * invSizeX + 0.5f,
           zoom * (pos.z + t * ray.z) * invSizeY + 0.5f};
    }
  }
}

void WaterSurface::Step(const math::Vec3& eye) {
  for (int i = 0; i < 4; ++i) SubStep();
  void* p = nullptr;
  if (!vertexBuffer || !vertexBuffer->Lock(0, 0, &p) || !p) return;
  BuildVertices(static_cast<WaterVertex*>(p), eye);
  vertexBuffer->Unlock();
}

void WaterSurface::DrawSurface(gfx::Device& d) const {
  if (!vertexBuffer || !indexBuffer) return;
  d.SetFVF(WaterVertex::kFVF);
  d.SetStreamSource(0, vertexBuffer, 0, sizeof(WaterVertex));
  d.SetIndices(indexBuffer);
  d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0, VertexCount(), 0,
                         IndexCount() - 2);
}

void WaterSurface::ReleaseBuffers() {
  indexBuffer.reset();
  vertexBuffer.reset();
}

// ---- the light: device objects ----

void DS_WaterRingLight::SetMaterial(gfx::Device& d) const {
  const float h = highlight.scaled;
  gfx::Material material;
  material.diffuse = {0, 0, 0, 1};
  material.specular = {h, h, h, 0};
  material.power = highlightPower.scaled;
  d.SetMaterial(material);
}

void DS_WaterRingLight::RebuildSurface() {
  const float aspect = pictureQuad.image.aspect > 0.0f ? pictureQuad.image.aspect : 1.0f;
  surface.Init(Device(), 2 * kHalfHeight / aspect, 2 * kHalfHeight,
               1.0f + float(rowDensity.value) * 0.01f, 1.0f + float(columnDensity.value) * 0.01f);
  surface.Drop();
}

void DS_WaterRingLight::OnCreateDevice(const DS_RenderContext& context) {
  DS_2D_Light::OnCreateDevice(context);
  if (!surface.table) surface.table = &TheRefractionTable();
  cameraMatrix = math::RotationX(-1.5707964f) * math::Translation(0, kEyeHeight, 0);
  viewMatrix = math::Inverse(cameraMatrix);

  // The parameters reach the simulation here only; later changes wait for the next device.
  surface.timeStep = 1.0f + float(waterSpeed.value) * 0.02f;
  surface.dropStrength = float(dropStrength.value) * 0.01f * 0.7f + 0.1f;
  const float p = float(persistence.value);
  surface.damping = p < 50.0f ? 0.9f + p * 0.09f * 0.02f : 0.99f + (p - 50.0f) * 0.009f * 0.02f;
  surface.refractionDepth = float(refractionDepth.value) * 0.01f;

  RebuildSurface();
  if (gfx::Device* d = Device()) SetMaterial(*d);
}

void DS_WaterRingLight::OnResetDevice() {
  if (gfx::Device* d = Device()) {
    d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.diffuse = lightColour;
    light.specular = {1, 1, 1, 0};
    light.direction[0] = lightDirection.x;
    light.direction[1] = lightDirection.y;
    light.direction[2] = lightDirection.z;
    d->SetLight(0, light);
    d->LightEnable(0, true);
    SetMaterial(*d);
    d->SetFVF(gfx::fvf::kXYZ);
    d->SetTransform(gfx::TransformType::View, viewMatrix);
    d->SetTransform(gfx::TransformType::World, surfaceWorld);
    d->SetRenderState(RenderState::SpecularEnable, 1);
    d->SetRenderState(RenderState::ZFunc, uint32_t(gfx::Cmp::LessEqual));
    d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
    d->SetRenderState(RenderState::ShadeMode, uint32_t(gfx::Shade::Gouraud));
    for (int stage = 0; stage < 2; ++stage) {
      SetStage(*d, stage, gfx::TextureOp::Disable, gfx::TextureOp::Disable);
      d->SetTextureStageState(stage, StageState::ColorArg2, gfx::ta::kCurrent);
      d->SetTextureStageState(stage, StageState::AlphaArg2, gfx::ta::kCurrent);
      d->SetTextureStageState(stage, StageState::TexCoordIndex, 0);
    }
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::Lighting, 1);
    d->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Mirror));
    d->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Mirror));
  }
  // The ripples start afresh after every reset.
  RebuildSurface();
  Resize(waterWidth, waterHeight);
  // The loss went to the document's effects through the base; they get their reset too.
  gfx::Device* d = Device();
  if (!d) return;
  context_->resources.OnResetDevice();
  const gfx::SurfaceDesc bb = GetBackBufferDesc(*d);
  capture.Create(*d, int32_t(bb.width), int32_t(bb.height));
}

void DS_WaterRingLight::OnLostDevice() {
  DS_2D_Light::OnLostDevice();
  surface.ReleaseBuffers();
}

// ---- layout ----

void DS_WaterRingLight::Resize(int width, int height) {
  waterWidth = width;
  waterHeight = height;
  if (width <= 0 || height <= 0) return;
  DS_2D_Light::Resize(width, height);
  const float aspect = pictureQuad.image.aspect > 0.0f ? pictureQuad.image.aspect : 1.0f;
  const float r = float(width) / float(height);
  float dx, dy;
  if (waterStretch) {
    dx = kHalfHeight / aspect;  // the surface fills the screen
    dy = kHalfHeight;
  } else if (r * aspect > 1.0f) {
    dy = kHalfHeight;  // screen wider than the picture: bars left and right
    dx = kHalfHeight * r;
  } else {
    dx = kHalfHeight / aspect;
    dy = kHalfHeight / (aspect * r);
  }
  projectionMatrix = math::OrthoOffCenterRH(-dx, dx, -dy, dy, -1.0f, 2000.0f);
  if (gfx::Device* d = Device()) d->SetTransform(gfx::TransformType::Projection, projectionMatrix);
}

void DS_WaterRingLight::LayOutStretched(bool flag) {
  waterStretch = flag;
  stretch = flag;
  DS_2D_Light::Resize(screenWidth, screenHeight);
  Resize(waterWidth, waterHeight);
}

void DS_WaterRingLight::SetStretch(bool flag) { LayOutStretched(flag); }

// ---- the frame ----

void DS_WaterRingLight::Update(float time) {
  if (time < lastDropTime) lastDropTime = time;
  // A rate of 0 makes the interval infinite: no drops.
  if (1.0f / dropsPerMinute.scaled < time - lastDropTime) {
    surface.Drop();
    lastDropTime = time;
  }
  surface.Step({cameraMatrix[3][0], cameraMatrix[3][1], cameraMatrix[3][2]});
}

void DS_WaterRingLight::DrawWater(const gfx::TexturePtr& texture) {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::TextureOp::SelectArg1);
  d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  // Objects and effects drawn since the last frame may have left these otherwise; the glints
  // need lighting and both faces of the strip must show.
  d->SetRenderState(RenderState::Lighting, 1);
  d->SetRenderState(RenderState::SpecularEnable, 1);
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetTransform(gfx::TransformType::World, surfaceWorld);
  d->SetTransform(gfx::TransformType::View, viewMatrix);
  d->SetTransform(gfx::TransformType::Projection, projectionMatrix);
  d->SetTexture(0, texture);
  surface.DrawSurface(*d);
  UsePlacementCamera(*d, math::Identity());
}

void DS_WaterRingLight::DrawBackground() {
  if (!NeedsSceneCapture()) {
    DrawWater(pictureQuad.image.texture);
    return;
  }
  // The water's reset leaves stage 0 disabled, which would capture the first frame black.
  if (gfx::Device* d = Device())
    SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::TextureOp::SelectArg1);
  DS_2D_Light::DrawBackground();
}

void DS_WaterRingLight::DrawFinal() {
  if (NeedsSceneCapture()) {
    // The screen was cleared; the captured slide covers it through the water, no bars needed.
    DrawWater(DS_2D_Light::EndSceneCapture(true));
    return;
  }
  gfx::Device* d = Device();
  if (!d) return;
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  DS_2D_Light::DrawFinal();
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
}

// ---- scene capture ----

void DS_WaterRingLight::BeginSceneCapture() {
  const bool willCapture = capture.current != nullptr;
  DS_2D_Light::BeginSceneCapture();
  if (NeedsSceneCapture() || !willCapture) return;
  // The capture holds the picture stretched over the whole target; the water must fill it too.
  stretchBeforeCapture_ = stretch;
  stretchedForCapture_ = true;
  LayOutStretched(true);
}

gfx::TexturePtr DS_WaterRingLight::EndSceneCapture(bool clear) {
  if (stretchedForCapture_) {
    stretchedForCapture_ = false;
    LayOutStretched(stretchBeforeCapture_);
  }
  return DS_2D_Light::EndSceneCapture(clear);
}

// ---- render services ----

void DS_WaterRingLight::DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                                         bool fullAlpha) {
  UnlitScope unlit(Device());
  DS_2D_Light::DrawPointSprites(mesh, textureSet, fullAlpha);
}

void DS_WaterRingLight::DrawMeshList(const DS_MeshPart& part) {
  UnlitScope unlit(Device());
  DS_2D_Light::DrawMeshList(part);
}

void DS_WaterRingLight::DrawSpriteArray(const DS_SpriteArrayObj& array) {
  UnlitScope unlit(Device());
  DS_2D_Light::DrawSpriteArray(array);
}

void DS_WaterRingLight::DrawMeshListTwoSided(const DS_TexturedMesh& part) {
  UnlitScope unlit(Device());
  DS_2D_Light::DrawMeshListTwoSided(part);
}

void DS_WaterRingLight::DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh) {
  DS_2D_Light::DrawColourQuad(mesh);
  if (gfx::Device* d = Device()) d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

void DS_WaterRingLight::DrawTexturedQuad(const DS_TexturedQuad& mesh) {
  gfx::Device* d = Device();
  if (!d) return;
  d->SetTextureStageState(0, StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d->SetTextureStageState(0, StageState::ColorArg1, gfx::ta::kTexture);
  DS_2D_Light::DrawTexturedQuad(mesh);
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}
