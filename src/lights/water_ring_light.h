#pragma once
// The water ring light: the background seen through a rippling water surface on which drops
// fall at a set rate.
#include <array>
#include <cstdint>
#include <vector>

#include "lights/light_2d.h"
#include "platform/gfx/device.h"
#include "platform/math/d3dx_math.h"
#include "render/random.h"

// Refraction into water by the cosine of the angle of incidence (entry i for i / 256):
// the refracted direction is f1 x (f0 x normal + toEye); the colour is an alpha-only ARGB value.
struct RefractionEntry {
  float f0, f1;
  uint32_t colour;
};
using RefractionTable = std::array<RefractionEntry, 256>;
// Computed the first time it is asked for, then shared by every surface.
const RefractionTable& TheRefractionTable();

// A height field on a regular grid, simulated on the processor. Each step sends only the heights
// (a one-channel float texture); a program turns them into a look-up map, one texel per grid
// point holding the refracted picture coordinates and the glint, and the surface is drawn as one
// quad reading the map between its points.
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
  void Drop(DS_Random& random);
  // Four sub-steps of the simulation, then the heights sent to the device.
  void Step();
  void SubStep();
  // The look-up map from the current heights: refracted picture coordinates (r, g) and glint (b)
  // of each grid point, seen from `eye`. Targets, textures and programs are restored after.
  void UpdateLookUpMap(gfx::Device& d, const gfx::ProgramPtr& mapProgram) const;
  void ReleaseBuffers();
  // Sends the heights to the texture the next draw reads.
  void UploadHeights();

  uint32_t VertexCount() const { return uint32_t(cells.size()); }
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
  // Two, used in turn, so a step never writes the heights a frame still being drawn reads.
  gfx::TexturePtr heightTextures[2];
  int currentHeights = 0;
  gfx::TexturePtr lookUpMap;  // columns x rows, four floats per grid point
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

  // Camera, surface settings from the parameters, a flat surface with one drop.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // States of the water; the surface starts afresh with one drop.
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
  // Mode 1 draws the whole captured slide through the water.
  bool NeedsSceneCapture() const override { return waterMode.value == 1; }

  // The surface, lit and textured with `texture`, seen through the water camera.
  void DrawWater(const gfx::TexturePtr& texture);
  // The surface and the bars beside it cover the screen.
  bool DrawsEveryPixel() const override { return surface.lookUpMap != nullptr; }

  WaterSurface surface;
  math::Vec3 lightDirection{0.5f, -1.0f, 1.0f};  // the glint's light
  math::Matrix surfaceWorld;
  math::Matrix viewMatrix;
  math::Matrix cameraMatrix;
  math::Matrix projectionMatrix;
  float lastDropTime = 0;
  bool waterStretch = false;
  int waterWidth = 0;
  int waterHeight = 0;

 private:
  // The surface at the picture's proportions and this light's density, with one drop.
  void RebuildSurface();
  // The values the look-up map's program reads: grid, camera, light and highlight.
  void SetMapUniforms(gfx::Program& program) const;

  gfx::ProgramPtr mapProgram_;      // heights to look-up map
  gfx::ProgramPtr surfaceProgram_;  // look-up map and picture to the screen
};
