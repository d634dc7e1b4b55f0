#include "lights/water_ring_light.h"

#include <algorithm>
#include <cmath>

#include "document/doc_res_manager.h"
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

// The water ring light while playing: a height field simulated on the processor; the grid's
// points are lit and refracted into a look-up map through an orthographic camera looking straight
// down, and the surface is one quad reading the map. The processor sends only the heights.
namespace {

using gfx::RenderState;
using gfx::StageState;

// The eye sits this high above the surface, looking down.
constexpr float kEyeHeight = 120.0f;
// Half the height of the surface in world units; its width follows the picture.
constexpr float kHalfHeight = 15.0f;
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

// One texel of the look-up map per grid point (texel c, r for column c, row r). The normal comes
// from the neighbours' heights (wrapping round the grid's edges); the eye's direction against it
// picks the refraction entry; the refracted ray from 20 units below the point ends on the
// radius-35 sphere round the origin, and the depth's share of the way there moves the picture's
// look-up, zoomed in by 1 - 0.05 x depth. The glint is Blinn's specular term of one directional
// light with a local viewer, as fixed-function lighting computes it per vertex; the camera is
// rigid, so world space serves as well as view space. The light and the material's specular are
// grey, so one channel holds the glint.
constexpr char kLookUpMapProgram[] = R"(
float Height(int column, int row) { return texelFetch(u_heights, ivec2(column, row), 0).r; }
void ps_main() {
  int columns = int(u_grid.x), rows = int(u_grid.y);
  int c = min(int(iT0.x * u_grid.x), columns - 1), r = min(int(iT0.y * u_grid.y), rows - 1);
  int P = (r + rows - 1) % rows, N = (r + 1) % rows;
  int a = (c + columns - 1) % columns, n = (c + 1) % columns;
  vec3 pos = vec3(-0.5 * u_size.x + float(c) * u_size.x / float(columns - 1), Height(c, r),
                  -0.5 * u_size.y + float(r) * u_size.y / float(rows - 1));
  float E = Height(a, P) - Height(n, N);
  float F = Height(c, P) - Height(c, N);
  float D = Height(n, P) - Height(a, N);
  float G = Height(a, r) - Height(n, r);
  vec3 normal = normalize(vec3(G + E - D, 1.0, E + F + D));
  vec3 toEye = normalize(u_eye - pos);
  float facing = 255.0 * dot(toEye, normal);
  int k = facing > 0.0 ? min(int(floor(facing + 0.5)), 255) : 0;
  vec3 ray = (normal * u_refraction[k].x + toEye) * u_refraction[k].y;
  vec3 o = vec3(pos.x, pos.y - 20.0, pos.z);
  float b = 2.0 * dot(o, ray);
  float disc = b * b - 4.0 * (dot(o, o) - 1225.0);
  float t = disc >= 0.0 ? u_size.z * (sqrt(disc) - b) / 2.0 : 0.0;
  float zoom = 1.0 - 0.05 * u_size.z;
  vec3 H = normalize(u_toLight + toEye);
  float NdotL = dot(normal, u_toLight), NdotH = dot(normal, H);
  float glint = NdotL > 0.0 && NdotH > 0.0 ? clamp(u_highlight.x * pow(NdotH, u_highlight.y), 0.0, 1.0)
                                           : 0.0;
  oC0 = vec4(zoom * (pos.x + t * ray.x) / u_size.x + 0.5, zoom * (pos.z + t * ray.z) / u_size.y + 0.5,
             glint, 1.0);
}
)";

gfx::ProgramInterface LookUpMapInterface() {
  using T = gfx::ProgramUniform::Type;
  return {{{"u_grid", T::Vec2},
           {"u_size", T::Vec3},
           {"u_eye", T::Vec3},
           {"u_toLight", T::Vec3},
           {"u_highlight", T::Vec2},  // material x light specular, power
           {"u_refraction", T::Vec2, 256}},
          {"u_heights"},
          0};
}

// The surface between the grid points: the map filtered linearly, as a mesh over the points
// would interpolate their values across its triangles, then the picture at the refracted place
// plus the glint.
constexpr char kSurfaceProgram[] = R"(
void ps_main() {
  vec3 m = texture(u_lookUp, iT0.xy).xyz;
  vec4 picture = texture(u_picture, m.xy);
  oC0 = vec4(min(picture.rgb + m.z, 1.0), picture.a);
}
)";

gfx::ProgramInterface SurfaceInterface() { return {{}, {"u_picture", "u_lookUp"}, 0}; }

// A corner of the surface and the place of its grid point on the look-up map.
struct SurfaceVertex {
  float x, y, z;
  float u, v;
};
constexpr uint32_t kSurfaceVertexFVF = gfx::fvf::kXYZ | gfx::fvf::kTex1;

struct TargetVertex {
  float x, y, z, rhw;
  float u, v;
};
constexpr uint32_t kTargetVertexFVF = gfx::fvf::kXYZRHW | gfx::fvf::kTex1;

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
  for (auto& heights : heightTextures)
    heights = d->CreateTexture(columns, rows, 1, 0, gfx::Format::R32F, gfx::Pool::Default);
  lookUpMap = d->CreateTexture(columns, rows, 1, gfx::usage::kRenderTarget,
                               gfx::Format::A32B32G32R32F, gfx::Pool::Default);
  if (!heightTextures[0] || !heightTextures[1] || !lookUpMap) {
    ReleaseBuffers();
    return;
  }
  UploadHeights();
}

void WaterSurface::Drop(DS_Random& random) {
  if (columns < 3 || rows < 3 || cells.size() != size_t(columns) * rows) return;
  const uint32_t x = uint32_t(random.Rand()) % (columns - 2) + 1;
  const uint32_t y = uint32_t(random.Rand()) % (rows - 2) + 1;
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

void WaterSurface::Step() {
  for (int i = 0; i < 4; ++i) SubStep();
  UploadHeights();
}

void WaterSurface::UploadHeights() {
  if (!heightTextures[0] || !heightTextures[1]) return;
  currentHeights = 1 - currentHeights;
  std::vector<float> heights(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) heights[i] = cells[i].height;
  heightTextures[currentHeights]->WriteLevel(0, heights.data(), heights.size() * sizeof(float));
}

void WaterSurface::UpdateLookUpMap(gfx::Device& d, const gfx::ProgramPtr& mapProgram) const {
  if (!lookUpMap || !mapProgram) return;
  const gfx::SurfacePtr target = d.GetRenderTarget(0);
  const gfx::TexturePtr stage0 = d.GetTexture(0);
  const uint32_t blending = d.GetRenderState(gfx::RenderState::AlphaBlendEnable);
  d.SetRenderTarget(0, lookUpMap->GetSurfaceLevel(0));
  d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  d.SetVertexShader(nullptr);
  d.SetPixelShader(mapProgram);
  d.SetTexture(0, heightTextures[currentHeights]);
  // One texel per grid point: the quad's corners sit on the texels' outer edges.
  const float w = float(columns) - 0.5f, h = float(rows) - 0.5f;
  const TargetVertex quad[4] = {
      {-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0}, {-0.5f, h, 0, 1, 0, 1}, {w, h, 0, 1, 1, 1}};
  d.SetFVF(kTargetVertexFVF);
  d.DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, quad, sizeof(TargetVertex));
  d.SetPixelShader(nullptr);
  d.SetTexture(0, stage0);
  d.SetRenderState(gfx::RenderState::AlphaBlendEnable, blending);
  d.SetRenderTarget(0, target);
}

void WaterSurface::ReleaseBuffers() {
  lookUpMap.reset();
  heightTextures[0].reset();
  heightTextures[1].reset();
}

// ---- the light: device objects ----

void DS_WaterRingLight::RebuildSurface() {
  const float aspect = pictureQuad.image.aspect > 0.0f ? pictureQuad.image.aspect : 1.0f;
  surface.Init(Device(), 2 * kHalfHeight / aspect, 2 * kHalfHeight,
               1.0f + float(rowDensity.value) * 0.01f, 1.0f + float(columnDensity.value) * 0.01f);
  if (context_) surface.Drop(Scene().random);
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
  mapProgram_ = context.device.CreatePixelShader(kLookUpMapProgram, LookUpMapInterface());
  surfaceProgram_ = context.device.CreatePixelShader(kSurfaceProgram, SurfaceInterface());
  if (mapProgram_) {
    float table[2 * 256];
    for (size_t i = 0; i < 256; ++i) {
      table[2 * i] = (*surface.table)[i].f0;
      table[2 * i + 1] = (*surface.table)[i].f1;
    }
    mapProgram_->SetUniform("u_refraction", table, 2 * 256);
  }
}

void DS_WaterRingLight::OnResetDevice() {
  if (gfx::Device* d = Device()) {
    d->SetRenderState(RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    d->SetRenderState(RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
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
    // The glint is the water's vertex program's own; everything else is drawn unlit.
    d->SetRenderState(RenderState::Lighting, 0);
    d->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
    d->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::TexAddress::Mirror));
    d->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::TexAddress::Mirror));
  }
  // The ripples start afresh after every reset.
  RebuildSurface();
  Resize(waterWidth, waterHeight);
  // The loss went to the document's effects through the base; they get their reset too.
  if (context_) context_->resources.OnResetDevice();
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
}

void DS_WaterRingLight::SetStretch(bool flag) {
  waterStretch = flag;
  stretch = flag;
  DS_2D_Light::Resize(screenWidth, screenHeight);
  Resize(waterWidth, waterHeight);
}

// ---- the frame ----

void DS_WaterRingLight::Update(float time) {
  if (time < lastDropTime) lastDropTime = time;
  // A rate of 0 makes the interval infinite: no drops.
  if (1.0f / dropsPerMinute.scaled < time - lastDropTime && context_) {
    surface.Drop(Scene().random);
    lastDropTime = time;
  }
  surface.Step();
}

void DS_WaterRingLight::SetMapUniforms(gfx::Program& program) const {
  const float grid[2] = {float(surface.columns), float(surface.rows)};
  const float size[3] = {surface.sizeX, surface.sizeY, surface.refractionDepth};
  const float eye[3] = {cameraMatrix[3][0], cameraMatrix[3][1], cameraMatrix[3][2]};
  const math::Vec3 toLight = math::Normalize(lightDirection) * -1.0f;
  const float light[3] = {toLight.x, toLight.y, toLight.z};
  // The light's specular colour is white.
  const float glint[2] = {highlight.scaled, highlightPower.scaled};
  program.SetUniform("u_grid", grid, 2);
  program.SetUniform("u_size", size, 3);
  program.SetUniform("u_eye", eye, 3);
  program.SetUniform("u_toLight", light, 3);
  program.SetUniform("u_highlight", glint, 2);
}

void DS_WaterRingLight::DrawWater(const gfx::TexturePtr& texture) {
  gfx::Device* d = Device();
  if (!d || !mapProgram_ || !surfaceProgram_ || !surface.lookUpMap) return;
  SetMapUniforms(*mapProgram_);
  surface.UpdateLookUpMap(*d, mapProgram_);

  using gfx::SamplerState;
  const gfx::TexturePtr stage1 = d->GetTexture(1);
  const uint32_t filters[2] = {d->GetSamplerState(1, SamplerState::MinFilter),
                               d->GetSamplerState(1, SamplerState::MagFilter)};
  const uint32_t address[2] = {d->GetSamplerState(1, SamplerState::AddressU),
                               d->GetSamplerState(1, SamplerState::AddressV)};
  d->SetSamplerState(1, SamplerState::MinFilter, uint32_t(gfx::TexFilter::Linear));
  d->SetSamplerState(1, SamplerState::MagFilter, uint32_t(gfx::TexFilter::Linear));
  d->SetSamplerState(1, SamplerState::AddressU, uint32_t(gfx::TexAddress::Clamp));
  d->SetSamplerState(1, SamplerState::AddressV, uint32_t(gfx::TexAddress::Clamp));
  // What the fixed-function draws after the water expect of it.
  SetStage(*d, 0, gfx::TextureOp::SelectArg1, gfx::TextureOp::SelectArg1);
  d->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  d->SetTextureStageState(1, StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  d->SetRenderState(RenderState::SpecularEnable, 1);
  // Either face of the surface may turn to the camera.
  d->SetRenderState(RenderState::CullMode, uint32_t(gfx::Cull::None));
  d->SetTexture(0, texture);
  d->SetTexture(1, surface.lookUpMap);
  d->SetPixelShader(surfaceProgram_);
  d->SetVertexShader(nullptr);
  d->SetTransform(gfx::TransformType::World, surfaceWorld);
  d->SetTransform(gfx::TransformType::View, viewMatrix);
  d->SetTransform(gfx::TransformType::Projection, projectionMatrix);
  // The surface's corners are its corner grid points, at the centres of the map's corner texels.
  const float x = surface.sizeX / 2, z = surface.sizeY / 2;
  const float u0 = 0.5f / float(surface.columns), u1 = 1.0f - u0;
  const float v0 = 0.5f / float(surface.rows), v1 = 1.0f - v0;
  const SurfaceVertex quad[4] = {
      {-x, 0, -z, u0, v0}, {x, 0, -z, u1, v0}, {-x, 0, z, u0, v1}, {x, 0, z, u1, v1}};
  d->SetFVF(kSurfaceVertexFVF);
  d->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, quad, sizeof(SurfaceVertex));
  d->SetPixelShader(nullptr);
  d->SetTexture(1, stage1);
  d->SetSamplerState(1, SamplerState::MinFilter, filters[0]);
  d->SetSamplerState(1, SamplerState::MagFilter, filters[1]);
  d->SetSamplerState(1, SamplerState::AddressU, address[0]);
  d->SetSamplerState(1, SamplerState::AddressV, address[1]);
  layout.UseCamera(*d, math::Identity());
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

// ---- quads ----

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
