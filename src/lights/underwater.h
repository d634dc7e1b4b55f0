#pragma once
// The underwater light: the whole slide captured and drawn through a scrolling wave pattern.
#include "lights/light_2d.h"

// A corner of the final quad: position, normal, wave coordinates, scene coordinates.
struct UnderwaterVertex {
  static constexpr uint32_t kFVF = 0x212;  // XYZ | NORMAL | TEX2
  float x, y, z;
  float nx, ny, nz;
  float waveU, waveV;
  float u, v;
};
static_assert(sizeof(UnderwaterVertex) == 40);

// The class name is spelled so in documents.
class FakeUndervater : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(FakeUndervater, 1)
  FakeUndervater();

  // Sprites take the picture's mirrored addressing; the waves keep wrapping.
  void DrawSpriteArray(const DS_SpriteArray& array) override;
  // The picture always fills the capture; the wave map and the final quad.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // States of the final pass, then the capture targets.
  void OnResetDevice() override;
  // The captured slide through the waves, on a cleared screen.
  void DrawFinal() override;
  void DrawBackground() override;
  // Scrolls the waves by the light's clock.
  void Update(float time) override;
  // The final quad covers the screen or the picture's fitted rectangle.
  void Resize(int width, int height) override;
  void SetStretch(bool flag) override;
  void DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh) override;
  void DrawTexturedQuad(const DS_TexturedQuad& mesh) override;
  bool NeedsSceneCapture() const override { return true; }

  // Texel (column, row) of the wave map: (u, v) offsets as signed bytes.
  static void RippleTexel(int row, int column, int8_t* u, int8_t* v);

  MediaSpeedParam underwaterSpeed{50};
  gfx::TexturePtr rippleMap;  // 512 x 512 (du, dv)
  DS_SimpleMesh<UnderwaterVertex> underwaterQuad;
  bool underwaterStretch = false;  // the user's stretch setting; the picture itself always fills

 private:
  // The fixed perspective camera of the final pass.
  void SetCamera(gfx::Device& d) const;
  void UsePictureStages(gfx::Device& d) const;

  bool coversScreen_ = false;  // the final quad leaves no part of the screen uncovered
};
