// The water ring light: grid sizes, the spiral strip, drops, the simulation step, the vertex
// program against the processor's vertices it replaced, drop timing, the settings taken at
// device creation, and headless frames showing the picture through flat and rippled water in
// both modes, fitted and stretched.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lights/water_ring_light.h"
#include "render/abobj.h"
#include "render_test_util.h"

namespace {

// The reference drawing's geometry: one triangle strip over every grid point, winding inward
// ring by ring (ring k has its corner at row k, column k).
std::vector<uint16_t> SpiralIndices(uint32_t columns, uint32_t rows) {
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

using test::Near;
using test::PixelAt;
using Rgb = test::Rgba;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
const Rgb kBlack{0, 0, 0};
// Even still water catches a faint glint of the light, strongest towards the top left.
constexpr int kGlint = 40;

// A 4:3 picture in four colours: red and green on top, blue and white below.
gfx::Image Quadrants() {
  return test::MakeImage(64, 48, [](int x, int y) {
    return y < 24 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
  });
}

// The quadrant colour the picture shows at (x, y) when it covers w x h pixels from x0.
Rgb QuadrantAt(int x, int y, int x0, int w, int h) {
  const bool left = x - x0 < w / 2, top = y < h / 2;
  return test::Unpack(top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite));
}

class WaterTest : public rt::SceneTest {
 protected:
  // A slide's light as the slide prepares and activates it on a w x h screen.
  std::unique_ptr<DS_WaterRingLight> MakeLight(int w, int h, int mode = 0, bool stretched = false) {
    AddPicture(1, Quadrants());
    auto light = std::make_unique<DS_WaterRingLight>();
    light->picture = DS_ImageFileLink(1, rt::kModule);
    light->waterMode.value = mode;
    light->OnCreateDevice(Context());
    light->Resize(1, 1);
    light->SetStretch(stretched);
    light->Resize(w, h);
    light->OnResetDevice();
    return light;
  }
  // Still water, its vertices rebuilt.
  static void Calm(DS_WaterRingLight& light) {
    for (auto& cell : light.surface.cells) cell = {};
    light.Update(0.0f);
  }
  static void RenderFrame(DS_WaterRingLight& light) {
    if (light.NeedsSceneCapture()) light.BeginSceneCapture();
    light.DrawBackground();
    light.DrawObjects({});
    light.DrawFinal();
  }
};

// ---- the surface ----

TEST_F(WaterTest, GridSizesFollowTheProportionsAndDensitiesUnderTheIndexCap) {
  struct Case {
    const char* what;
    float sizeX, sizeY, rowFactor, columnFactor;
    uint32_t columns, rows;
  } cases[] = {
      {"4:3 defaults", 40, 30, 1, 1, 128, 96},
      {"square", 30, 30, 1, 1, 128, 128},
      {"columns +100%", 40, 30, 1, 2, 256, 192},
      {"both +100%: 98304 cells, capped", 40, 30, 2, 2, 170, 384},
      {"141 columns and 105 rows round down to even", 40, 30, 1, 1.1f, 140, 104},
      {"a picture 100 times wider than high keeps inner rows", 3000, 30, 1, 1, 128, 4},
  };
  for (const Case& c : cases) {
    WaterSurface s;
    s.Init(&d(), c.sizeX, c.sizeY, c.rowFactor, c.columnFactor);
    EXPECT_EQ(s.columns, c.columns) << c.what;
    EXPECT_EQ(s.rows, c.rows) << c.what;
    const uint32_t cells = c.columns * c.rows;
    EXPECT_EQ(s.VertexCount(), cells) << c.what;
    ASSERT_TRUE(s.lookUpMap && s.heightTextures[0]) << c.what;
    EXPECT_EQ(s.heightTextures[0]->Width(), c.columns) << c.what;
    EXPECT_EQ(s.heightTextures[0]->Height(), c.rows) << c.what;
    EXPECT_EQ(s.lookUpMap->Width(), c.columns) << c.what;
    EXPECT_EQ(s.lookUpMap->Height(), c.rows) << c.what;
  }
}

TEST(WaterSpiral, RingsWindInwardInTheirEdgeOrder) {
  // 4 x 4: the outer ring (24 indices) then the inner 2 x 2 ring (8).
  const std::vector<uint16_t> want4x4 = {
      0,  4,  1,  5,  2,  6,  3, 7,   // top edge
      7,  6,  11, 10, 15, 14,         // right edge
      14, 10, 13, 9,  12, 8,          // bottom edge, right to left
      8,  9,  4,  5,                  // left edge, upward
      5,  9,  6,  10, 10, 9,  9, 5};  // inner ring: top, right, bottom
  EXPECT_EQ(SpiralIndices(4, 4), want4x4);
  // 6 columns x 4 rows: the inner ring is 4 x 2.
  const std::vector<uint16_t> want6x4 = {
      0,  6,  1,  7,  2,  8,  3, 9, 4, 10, 5, 11, 11, 10, 17, 16, 23, 22, 22, 16, 21, 15, 20, 14,
      19, 13, 18, 12, 12, 13, 6, 7, 7, 13, 8, 14, 9,  15, 10, 16, 16, 15, 15, 9,  14, 8,  13, 7};
  EXPECT_EQ(SpiralIndices(6, 4), want6x4);
}

TEST(WaterSpiral, TheDefaultGridIsOneUnbrokenStripOverEveryPoint) {
  const uint32_t columns = 128, rows = 96;
  const std::vector<uint16_t> idx = SpiralIndices(columns, rows);
  ASSERT_EQ(idx.size(), 2u * columns * rows);
  std::vector<bool> seen(columns * rows);
  for (size_t i = 0; i < idx.size(); ++i) {
    ASSERT_LT(idx[i], columns * rows);
    seen[idx[i]] = true;
    if (i == 0) continue;
    // Consecutive strip vertices are grid neighbours: no triangle spans the surface.
    const int dr = std::abs(int(idx[i] / columns) - int(idx[i - 1] / columns));
    const int dc = std::abs(int(idx[i] % columns) - int(idx[i - 1] % columns));
    ASSERT_LE(dr, 1) << i;
    ASSERT_LE(dc, 1) << i;
  }
  for (uint32_t v = 0; v < columns * rows; ++v) EXPECT_TRUE(seen[v]) << v;
}

TEST_F(WaterTest, DropsFallWhereTheSceneGeneratorSaysWithTheirPattern) {
  WaterSurface s;
  s.Init(&d(), 40, 30, 1, 1);  // 128 x 96
  s.dropStrength = 0.45f;
  scene.random = DS_Random();
  // The generator's first draws are 41 and 18467: column 41 % 126 + 1, row 18467 % 94 + 1.
  s.Drop(scene.random);
  const float centre = -0.1125f, edge = -0.05625f, corner = -0.028125f;
  const float want[3][3] = {{corner, edge, corner}, {edge, centre, edge}, {corner, edge, corner}};
  float total = 0;
  for (const auto& cell : s.cells) {
    total += cell.velocity;
    EXPECT_EQ(cell.height, 0.0f);
  }
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      EXPECT_FLOAT_EQ(s.At(44 + dr, 42 + dc).velocity, want[dr + 1][dc + 1]) << dr << "," << dc;
  EXPECT_NEAR(total, -0.45f, 1e-6f);  // nothing anywhere else
  // Next draws 6334 and 26500: column 35, row 87.
  s.Drop(scene.random);
  EXPECT_FLOAT_EQ(s.At(87, 35).velocity, centre);
}

TEST_F(WaterTest, OneSubStepSpreadsAHeightToItsNeighboursAndLevelsTheMean) {
  WaterSurface s;
  s.Init(&d(), 30, 30, 1, 6.0f / 128.0f);  // 6 x 6
  ASSERT_EQ(s.columns, 6u);
  ASSERT_EQ(s.rows, 6u);
  s.damping = 0.5f;
  s.timeStep = 2.0f;
  s.At(2, 2) = {1.2f, 0.4f};
  s.At(0, 3) = {5.0f, 7.0f};  // the first row is held still
  s.SubStep();
  // Centre: v = (0 - 1.2) / 4 + 0.4 * 0.5 = -0.1. Edge neighbours: avg 1.2 / 6, v = 0.05.
  // Corners: avg 1.2 / 12, v = 0.025. Sum of v + h = 1.1 + 4 * 0.05 + 4 * 0.025 = 1.4.
  const float mean = 1.4f / 36.0f;
  EXPECT_NEAR(s.meanLevel, mean, 1e-6f);
  struct Point {
    uint32_t r, c;
    float velocity, height;
  } points[] = {
      {2, 2, -0.1f, 1.0f - mean},   {1, 2, 0.05f, 0.1f - mean},   {3, 2, 0.05f, 0.1f - mean},
      {2, 1, 0.05f, 0.1f - mean},   {2, 3, 0.05f, 0.1f - mean},   {1, 1, 0.025f, 0.05f - mean},
      {3, 3, 0.025f, 0.05f - mean}, {1, 3, 0.025f, 0.05f - mean}, {3, 1, 0.025f, 0.05f - mean},
      {0, 3, 0.0f, -mean},          {4, 4, 0.0f, -mean},          {5, 0, 0.0f, -mean},
  };
  for (const Point& p : points) {
    EXPECT_NEAR(s.At(p.r, p.c).velocity, p.velocity, 1e-6f) << p.r << "," << p.c;
    EXPECT_NEAR(s.At(p.r, p.c).height, p.height, 1e-6f) << p.r << "," << p.c;
  }
}

// ---- the vertex program against the processor's vertices ----

// One grid point as the processor used to build it for fixed-function lighting: position,
// normal, the refraction entry's colour and the refracted texture coordinates.
struct ProcessorVertex {
  static constexpr uint32_t kFVF = 0x152;  // XYZ | NORMAL | DIFFUSE | TEX1
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};

std::vector<ProcessorVertex> ProcessorVertices(const WaterSurface& s, const math::Vec3& eye) {
  const RefractionTable& refraction = TheRefractionTable();
  std::vector<ProcessorVertex> out(s.VertexCount());
  const float stepX = s.sizeX / float(s.columns - 1), stepZ = s.sizeY / float(s.rows - 1);
  const float zoom = 1.0f - 0.05f * s.refractionDepth;
  for (uint32_t r = 0; r < s.rows; ++r) {
    const uint32_t P = (r + s.rows - 1) % s.rows, N = (r + 1) % s.rows;
    for (uint32_t c = 0; c < s.columns; ++c) {
      const uint32_t a = (c + s.columns - 1) % s.columns, n = (c + 1) % s.columns;
      const math::Vec3 pos{-s.sizeX / 2 + float(c) * stepX, s.At(r, c).height,
                           -s.sizeY / 2 + float(r) * stepZ};
      const float E = s.At(P, a).height - s.At(N, n).height;
      const float F = s.At(P, c).height - s.At(N, c).height;
      const float D = s.At(P, n).height - s.At(N, a).height;
      const float G = s.At(r, a).height - s.At(r, n).height;
      const math::Vec3 normal = math::Normalize({G + E - D, 1.0f, E + F + D});
      const math::Vec3 toEye = math::Normalize(eye - pos);
      const float facing = 255.0f * math::Dot(toEye, normal);
      const int k = facing > 0.0f ? std::min(int(std::lround(facing)), 255) : 0;
      const RefractionEntry& entry = refraction[size_t(k)];
      const math::Vec3 ray = (normal * entry.f0 + toEye) * entry.f1;
      const math::Vec3 o{pos.x, pos.y - 20.0f, pos.z};
      const float b = 2.0f * math::Dot(o, ray);
      const float disc = b * b - 4.0f * (math::Dot(o, o) - 1225.0f);
      const float t = disc >= 0.0f ? s.refractionDepth * (std::sqrt(disc) - b) / 2.0f : 0.0f;
      out[size_t(r) * s.columns + c] = {pos.x,
                                        pos.y,
                                        pos.z,
                                        normal.x,
                                        normal.y,
                                        normal.z,
                                        entry.colour,
                                        zoom * (pos.x + t * ray.x) / s.sizeX + 0.5f,
                                        zoom * (pos.z + t * ray.z) / s.sizeY + 0.5f};
    }
  }
  return out;
}

// The processor's vertices drawn as before: fixed-function lighting of one directional light
// with the material's specular, the texture plus the glint.
void DrawProcessorWater(gfx::Device& d, const DS_WaterRingLight& light,
                        const gfx::TexturePtr& texture) {
  const WaterSurface& s = light.surface;
  const std::vector<ProcessorVertex> vertices =
      ProcessorVertices(s, {light.cameraMatrix[3][0], light.cameraMatrix[3][1],
                            light.cameraMatrix[3][2]});
  gfx::VertexBufferPtr vb = d.CreateVertexBuffer(
      uint32_t(vertices.size() * sizeof(ProcessorVertex)), 0, ProcessorVertex::kFVF,
      gfx::Pool::Managed);
  void* p = nullptr;
  ASSERT_TRUE(vb->Lock(0, 0, &p));
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(ProcessorVertex));
  vb->Unlock();
  gfx::Light sun;
  sun.diffuse = {1, 1, 1, 1};
  sun.specular = {1, 1, 1, 0};
  sun.direction[0] = light.lightDirection.x;
  sun.direction[1] = light.lightDirection.y;
  sun.direction[2] = light.lightDirection.z;
  d.SetLight(0, sun);
  d.LightEnable(0, true);
  gfx::Material material;
  material.diffuse = {0, 0, 0, 1};
  const float h = light.highlight.scaled;
  material.specular = {h, h, h, 0};
  material.power = light.highlightPower.scaled;
  d.SetMaterial(material);
  d.SetRenderState(gfx::RenderState::Lighting, 1);
  d.SetRenderState(gfx::RenderState::SpecularEnable, 1);
  d.SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
  d.SetTextureStageState(0, gfx::StageState::ColorOp, uint32_t(gfx::TextureOp::SelectArg1));
  d.SetTextureStageState(0, gfx::StageState::AlphaOp, uint32_t(gfx::TextureOp::SelectArg1));
  d.SetTextureStageState(1, gfx::StageState::ColorOp, uint32_t(gfx::TextureOp::Disable));
  d.SetTransform(gfx::TransformType::World, light.surfaceWorld);
  d.SetTransform(gfx::TransformType::View, light.viewMatrix);
  d.SetTransform(gfx::TransformType::Projection, light.projectionMatrix);
  d.SetVertexShader(nullptr);
  d.SetTexture(0, texture);
  d.SetFVF(ProcessorVertex::kFVF);
  d.SetStreamSource(0, vb, 0, sizeof(ProcessorVertex));
  const std::vector<uint16_t> spiral = SpiralIndices(s.columns, s.rows);
  gfx::IndexBufferPtr ib = d.CreateIndexBuffer(uint32_t(spiral.size() * sizeof(uint16_t)), 0,
                                               gfx::Pool::Managed);
  ASSERT_TRUE(ib->Lock(0, 0, &p));
  std::memcpy(p, spiral.data(), spiral.size() * sizeof(uint16_t));
  ib->Unlock();
  d.SetIndices(ib);
  d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0, s.VertexCount(), 0,
                         uint32_t(spiral.size()) - 2);
  d.SetRenderState(gfx::RenderState::Lighting, 0);
}

TEST_F(WaterTest, ProcessorVerticesCarryTheGridTheSlopeNormalAndTheRefractedLookUp) {
  WaterSurface s;
  s.Init(&d(), 40, 30, 1, 1);  // 128 x 96
  s.refractionDepth = 0.2f;
  const math::Vec3 eye{0, 120, 0};

  // Flat water, corner point (-20, 0, -15): the eye direction (20, 120, 15) / 122.577 meets the
  // normal at cos 0.979 (table entry 250: f0 0.338946, f1 -0.750188), so the refracted ray is
  // (-0.122403, -0.988692, -0.091802); from (-20, -20, -15) it reaches the radius-35 sphere
  // after 3.91306, a fifth of which moves the look-up, zoomed by 0.99.
  std::vector<ProcessorVertex> v = ProcessorVertices(s, eye);
  EXPECT_FLOAT_EQ(v[0].x, -20);
  EXPECT_FLOAT_EQ(v[0].z, -15);
  EXPECT_FLOAT_EQ(v[0].ny, 1);
  EXPECT_NEAR(v[0].u, 0.0026291f, 2e-5f);
  EXPECT_NEAR(v[0].v, 0.0026291f, 2e-5f);
  EXPECT_FLOAT_EQ(v.back().x, 20);
  EXPECT_FLOAT_EQ(v.back().z, 15);

  // Without depth the look-up is the flat mapping of the picture.
  s.refractionDepth = 0;
  v = ProcessorVertices(s, eye);
  EXPECT_NEAR(v[5 * 128 + 7].u, 7.0f / 127.0f, 1e-6f);
  EXPECT_NEAR(v[5 * 128 + 7].v, 5.0f / 95.0f, 1e-6f);

  // Slopes tilt the normal away from the rising side: (-0.6, 1, 0) and (0, 1, -0.6) normalised.
  for (bool alongColumns : {true, false}) {
    for (uint32_t r = 0; r < s.rows; ++r)
      for (uint32_t c = 0; c < s.columns; ++c)
        s.At(r, c).height = 0.1f * float(alongColumns ? c : r);
    const ProcessorVertex inner = ProcessorVertices(s, eye)[40 * 128 + 60];
    EXPECT_NEAR(inner.nx, alongColumns ? -0.514496f : 0, 1e-5f);
    EXPECT_NEAR(inner.ny, 0.857493f, 1e-5f);
    EXPECT_NEAR(inner.nz, alongColumns ? 0 : -0.514496f, 1e-5f);
  }
}

// The look-up map made from the heights alone draws what the processor's vertices drew: on a
// detailed picture through rippled, glinting water the pictures agree but for rounding and the
// way values are interpolated within a grid cell.
TEST_F(WaterTest, TheLookUpMapDrawsWhatTheProcessorVerticesDrew) {
  Resize(320, 240);
  AddPicture(1, test::MakeImage(256, 192, [](int x, int y) {
    const uint32_t check = ((x / 4 + y / 4) % 2) * 80;
    return 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | check;
  }));
  auto light = std::make_unique<DS_WaterRingLight>();
  light->picture = DS_ImageFileLink(1, rt::kModule);
  light->highlightPower.SetValue(10);  // broad glints, so there are many to compare
  light->OnCreateDevice(Context());
  light->Resize(1, 1);
  light->SetStretch(true);
  light->Resize(320, 240);
  light->OnResetDevice();
  scene.random = DS_Random();
  for (int frame = 1; frame <= 90; ++frame) light->Update(0.1f * float(frame));  // several drops

  Clear();
  light->DrawWater(light->PictureQuad().image.texture);
  const gfx::Image program = Shot();
  Clear();
  DrawProcessorWater(d(), *light, light->PictureQuad().image.texture);
  const gfx::Image processor = Shot();

  // Between grid points the map is filtered over the cell where the strip interpolated over
  // one of its two triangles; the two differ only where the refracted look-up bends within a
  // cell, and there by a fraction of the checks' contrast.
  int within2 = 0, largest = 0;
  double total = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const auto a = PixelAt(program, x, y), b = PixelAt(processor, x, y);
      const int dr = std::abs(int(a.r) - int(b.r)), dg = std::abs(int(a.g) - int(b.g)),
                db = std::abs(int(a.b) - int(b.b));
      const int most = std::max({dr, dg, db});
      within2 += most <= 2;
      largest = std::max(largest, most);
      total += dr + dg + db;
    }
  EXPECT_LT(total / (320 * 240 * 3), 0.25) << "mean difference per channel";
  EXPECT_GE(within2, 320 * 240 * 99 / 100) << "pixels within 2 levels";
  EXPECT_LE(largest, 24);
  // Not flat water: the ripples and glints were there to compare.
  int glints = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) glints += PixelAt(processor, x, y).b > 200;
  EXPECT_GT(glints, 20);
}

TEST(WaterRefraction, TableEntriesBendByTheWaterIndex) {
  const RefractionTable& t = TheRefractionTable();
  struct Case {
    int i;
    float f0;
    uint32_t colour;
  } cases[] = {{0, 0.881413f, 0xFD000000u}, {128, 0.513355f, 0x1F000000u}, {250, 0.338946f, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(t[c.i].f0, c.f0, 1e-5f) << c.i;
    EXPECT_NEAR(t[c.i].f1, -0.750188f, 1e-5f) << c.i;
    EXPECT_EQ(t[c.i].colour, c.colour) << c.i;
  }
}

// ---- the light ----

TEST_F(WaterTest, DeviceCreationTakesTheSurfaceSettingsFromTheParameters) {
  struct Case {
    uint32_t speed, strength, persistence, depth;
    float timeStep, dropStrength, damping, refractionDepth;
  } cases[] = {{0, 50, 50, 20, 1.0f, 0.45f, 0.99f, 0.2f},
               {50, 100, 0, 100, 2.0f, 0.8f, 0.9f, 1.0f},
               {0, 0, 25, 0, 1.0f, 0.1f, 0.945f, 0.0f},
               {0, 50, 100, 20, 1.0f, 0.45f, 0.999f, 0.2f}};
  AddPicture(1, Quadrants());
  for (const Case& c : cases) {
    DS_WaterRingLight light;
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.waterSpeed.value = c.speed;
    light.dropStrength.value = c.strength;
    light.persistence.value = c.persistence;
    light.refractionDepth.value = c.depth;
    light.OnCreateDevice(Context());
    EXPECT_NEAR(light.surface.timeStep, c.timeStep, 1e-6f) << c.speed;
    EXPECT_NEAR(light.surface.dropStrength, c.dropStrength, 1e-6f) << c.strength;
    EXPECT_NEAR(light.surface.damping, c.damping, 1e-6f) << c.persistence;
    EXPECT_NEAR(light.surface.refractionDepth, c.refractionDepth, 1e-6f) << c.depth;
    EXPECT_EQ(light.surface.columns, 128u);
    EXPECT_EQ(light.surface.rows, 96u);
  }
}

TEST_F(WaterTest, ADropFallsOnceItsIntervalHasPassedAndTheClockMayGoBack) {
  auto light = MakeLight(160, 120);  // 30 drops a minute: one every 2 s
  struct Frame {
    float time;
    bool drop;
    float lastDrop;
  } frames[] = {{1.0f, false, 0.0f}, {2.5f, true, 2.5f},  {4.4f, false, 2.5f},
                {4.6f, true, 4.6f},  {1.0f, false, 1.0f},  // clock reset: follows it down
                {2.9f, false, 1.0f}, {3.1f, true, 3.1f}};
  for (const Frame& f : frames) {
    for (auto& cell : light->surface.cells) cell = {};
    light->Update(f.time);
    bool moved = false;
    for (const auto& cell : light->surface.cells) moved = moved || cell.velocity != 0;
    EXPECT_EQ(moved, f.drop) << f.time;
    EXPECT_FLOAT_EQ(light->lastDropTime, f.lastDrop) << f.time;
  }
  // No rate, no drops, however long it waits.
  light->dropsPerMinute.SetValue(0);
  for (auto& cell : light->surface.cells) cell = {};
  light->Update(1000.0f);
  for (const auto& cell : light->surface.cells) ASSERT_EQ(cell.velocity, 0.0f);
}

TEST_F(WaterTest, ADeviceResetStartsTheRipplesAfreshWithOneDrop) {
  auto light = MakeLight(160, 120);
  light->Update(0.5f);
  light->OnLostDevice();
  EXPECT_FALSE(light->surface.lookUpMap);
  EXPECT_FALSE(light->surface.heightTextures[0]);
  light->OnResetDevice();
  EXPECT_TRUE(light->surface.lookUpMap);
  float total = 0;
  for (const auto& cell : light->surface.cells) {
    EXPECT_EQ(cell.height, 0.0f);
    total += cell.velocity;
  }
  EXPECT_NEAR(total, -0.45f, 1e-5f);
}

// ---- frames ----

// Still water shows the picture; a drop disturbs it around where it fell and nowhere else.
TEST_F(WaterTest, RipplesBendThePictureWhereTheDropFellOnly) {
  auto light = MakeLight(160, 120);
  Calm(*light);
  RenderFrame(*light);
  const gfx::Image still = Shot();

  for (auto& cell : light->surface.cells) cell = {};
  scene.random = DS_Random();
  light->surface.Drop(scene.random);  // column 42, row 44 of 128 x 96: near (53, 56) on the screen
  for (int frame = 1; frame <= 10; ++frame) light->Update(0.03f * float(frame));
  Clear();
  RenderFrame(*light);
  const gfx::Image rippled = Shot();

  int disturbed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const Rgb want = QuadrantAt(x, y, 0, 160, 120);
      const bool nearSeam = std::abs(x - 80) < 4 || std::abs(y - 60) < 4;
      // Still water: the picture, up to the slight bend and zoom at the seams.
      if (!nearSeam) {
        EXPECT_TRUE(Near(PixelAt(still, x, y), want, kGlint)) << "still " << x << "," << y;
      }
      const float distance = std::hypot(float(x - 53), float(y - 56));
      // Far from the drop the water is as still as before.
      if (distance > 40) {
        EXPECT_TRUE(Near(PixelAt(rippled, x, y), PixelAt(still, x, y), 3))
            << "far " << x << "," << y;
      }
      const Rgb a = PixelAt(rippled, x, y), b = PixelAt(still, x, y);
      if (distance < 25 && std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30)
        ++disturbed;
    }
  EXPECT_GE(disturbed, 30);
}

TEST_F(WaterTest, TheWaterIsFittedOrStretchedWithTheSetting) {
  struct Case {
    const char* what;
    bool stretched;
    int mode;
    int x0, width;  // where the picture lies on the 160 x 90 screen
  } cases[] = {{"fitted", false, 0, 20, 120},
               {"stretched", true, 0, 0, 160},
               {"fitted, whole slide through the water", false, 1, 20, 120},
               {"stretched, whole slide through the water", true, 1, 0, 160}};
  for (const Case& c : cases) {
    Resize(160, 90);
    auto light = MakeLight(160, 90, c.mode, c.stretched);
    Calm(*light);
    RenderFrame(*light);
    const gfx::Image shot = Shot();
    const int probes[][2] = {{5, 10}, {24, 10}, {136, 10}, {154, 10},
                             {5, 80}, {24, 80}, {136, 80}, {154, 80}};
    for (const auto& p : probes) {
      const bool inside = p[0] >= c.x0 + 2 && p[0] < c.x0 + c.width - 2;
      const Rgb want = inside ? QuadrantAt(p[0], p[1], c.x0, c.width, 90) : kBlack;
      EXPECT_TRUE(Near(PixelAt(shot, p[0], p[1]), want, kGlint))
          << c.what << " " << p[0] << "," << p[1];
    }
  }
}

}  // namespace
