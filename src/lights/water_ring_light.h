#pragma once
// The water ring light: the background seen through a rippling water surface on which drops
// fall at a set rate.
#include <array>
#include <cstdint>
#include <vector>

#include "lights/light_2d.h"
#include "platform/gfx/device.h"
#include "platform/math/d3dx_math.h"

// One grid point of the drawn surface: position, normal, colour, texture coordinates.
struct WaterVertex {
  static constexpr uint32_t kFVF = 0x152;  // XYZ | NORMAL | DIFFUSE | TEX1
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(WaterVertex) == 36);

// Refraction into water by the cosine of the angle of incidence (entry i for i / 256):
// the refracted direction is f1 x (f0 x normal + toEye); the colour is an alpha-only ARGB value.
struct RefractionEntry {
  float f0, f1;
  uint32_t colour;
};
using RefractionTable = std::array<RefractionEntry, 256>;
// Computed the first time it is asked for, then shared by every surface.
const RefractionTable& TheRefractionTable();

// A height field on a regular grid, simulated on the processor and drawn as one triangle strip
// that winds inward ring by ring.
class WaterSurface {
 public:
  struct Cell {
    float height = 0;
    float velocity = 0;
  };

  // A grid of about 128 x columnFactor columns and rows in the proportion sizeY / sizeX, flat,
  // with fresh buffers.
  void Init(gfx::Device* device, float sizeX, float sizeY, float rowFactor, float columnFactor);
  // Pushes the velocities around a random inner grid point down.
  void Drop();
  // Four sub-steps of the simulation, then the vertices rebuilt as seen from `eye`.
  void Step(const math::Vec3& eye);
  void SubStep();
  // Positions, normals, colours and refracted texture coordinates of every grid point.
  void BuildVertices(WaterVertex* out, const math::Vec3& eye) const;
  void DrawSurface(gfx::Device& d) const;
  void ReleaseBuffers();

  // The strip's indices: ring k has its corner at row k, column k.
  static std::vector<uint16_t> SpiralIndices(uint32_t columns, uint32_t rows);

  uint32_t VertexCount() const { return uint32_t(cells.size()); }
  uint32_t IndexCount() const { return 2 * VertexCount(); }
  Cell& At(uint32_t row, uint32_t column) { return cells[size_t(row) * columns + column]; }
  const Cell& At(uint32_t row, uint32_t column) const {
    return cells[size_t(row) * columns + column];
  }

  float sizeX = 1, sizeY = 1;
  float invSizeX = 1, invSizeY = 1;
  float meanLevel = 0;
  uint32_t columns = 4, rows = 4;
  std::vector<Cell> cells = std::vector<Cell>(16);
  const RefractionTable* table = nullptr;
  gfx::IndexBufferPtr indexBuffer;
  gfx::VertexBufferPtr vertexBuffer;
  float timeStep = 1.0f;
  float dropStrength = 0.5f;
  float damping = 0.99f;
  float refractionDepth = 0.2f;
};

class DS_WaterRingLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_WaterRingLight, 2)
  DS_WaterRingLight();

  MediaParamT<int32_t> waterMode{0};  // 1: the whole slide is drawn through the water
  MediaParamT<uint32_t> waterSpeed{0};
  MediaParamT<uint32_t> rowDensity{0};     // extra grid rows, percent
  MediaParamT<uint32_t> columnDensity{0};  // extra grid columns, percent
  MediaParamT<uint32_t> dropStrength{50};
  MediaParamT<uint32_t> persistence{50};
  MediaParamT<uint32_t> refractionDepth{20};
  UINTSclaleTo<float> dropsPerMinute{30};  // scaled: drops per second
  UINTSclaleTo<float> highlight{90};       // scaled: specular grey level
  UINTSclaleTo<float> highlightPower{50};  // scaled: specular power

  // Objects draw unlit over the lit water.
  void DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                        bool fullAlpha) override;
  void DrawMeshList(const DS_MeshPart& part) override;
  void DrawSpriteArray(const DS_SpriteArrayObj& array) override;
  void DrawMeshListTwoSided(const DS_TexturedMesh& part) override;

  // Camera, surface settings from the parameters, a flat surface with one drop.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // Light, material and states of the water; the surface starts afresh with one drop.
  void OnResetDevice() override;
  void OnLostDevice() override;
  void DrawFinal() override;
  void DrawBackground() override;
  // Lets a drop fall when one is due, then moves the water on.
  void Update(float time) override;
  // Also fits the water's orthographic view to the screen.
  void Resize(int width, int height) override;
  void SetStretch(bool flag) override;
  void DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh) override;
  void DrawTexturedQuad(const DS_TexturedQuad& mesh) override;
  void BeginSceneCapture() override;
  gfx::TexturePtr EndSceneCapture(bool clear) override;
  // Mode 1 draws the whole captured slide through the water.
  bool NeedsSceneCapture() const override { return waterMode.value == 1; }

  // The surface, lit and textured with `texture`, seen through the water camera.
  void DrawWater(const gfx::TexturePtr& texture);

  WaterSurface surface;
  math::Vec3 lightDirection{0.5f, -1.0f, 1.0f};
  gfx::ColorValue lightColour{1, 1, 1, 1};
  math::Matrix surfaceWorld;
  math::Matrix viewMatrix;
  math::Matrix cameraMatrix;
  math::Matrix projectionMatrix;
  float lastDropTime = 0;
  bool waterStretch = false;
  int waterWidth = 0;
  int waterHeight = 0;

 private:
  void SetMaterial(gfx::Device& d) const;
  // The surface at the picture's proportions and this light's density, with one drop.
  void RebuildSurface();
  // Both stretch flags set, then the picture and the water laid out again.
  void LayOutStretched(bool flag);

  // Mode 0 draws the water stretched over a capture; the user's setting comes back after it.
  bool stretchedForCapture_ = false;
  bool stretchBeforeCapture_ = false;
};
