#pragma once
// The glass ball light: the captured slide refracted inside a ball standing on a backdrop, with
// highlight, rim and shadow pictures.
#include <cstdint>
#include <vector>

#include "lights/light_2d.h"

// A vertex of the ball's pictures: position and two coordinate pairs (both across the ball's
// square, 0..1).
struct BallVertex {
  static constexpr uint32_t kFVF = 0x202;  // XYZ | TEX2
  float x, y, z;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(BallVertex) == 28);

// The ball's refraction: per texel of a 256 x 256 hemisphere, the slopes towards the next column
// and the next row as signed 16-bit (du, dv).
std::vector<int16_t> RefractionTexels();
// 1024 x 1024 alpha: 255 outside the ball's circle (radius 508), 0 inside.
std::vector<uint8_t> CircleMaskTexels();

class DS_GlassBallLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_GlassBallLight, 1)
  DS_GlassBallLight();

  DS_ImageFileLink highlightPicture{58, u"common_res.dll"};
  DS_ImageFileLink rimPicture{59, u"common_res.dll"};
  DS_ImageFileLink shadowPicture{60, u"common_res.dll"};
  DS_ImageFileLink backdropPicture{5, u"common_res.dll"};  // backdrop mode 1
  UINTSclaleTo<float> ballSpeed{0};
  MediaParamTB<DS_Point> ballPosition{};  // offset from the centre, reference pixels
  MediaParamT<uint32_t> ballSize{100};    // percent
  MediaParamT<uint32_t> ballZoom{0};
  MediaParamT<int32_t> ballOff{0};  // non-zero: behave as the plain light; not stored
  MediaParamT<int32_t> highlightOn{1};
  MediaParamT<int32_t> rimOn{1};
  MediaParamT<int32_t> shadowOn{0};
  MediaParamT<int32_t> backdropMode{0};  // 1: backdropPicture fitted; else the gradient
  MediaParamT<int32_t> ballMotion{3};    // 0 still, 1 scroll left, 2 scroll right, 3 sway
  MediaColor topColour{0};               // gradient colours, red in the low byte
  MediaColor bottomColour{0};

  // The ball's own textures and pictures, the backdrop quad, and the ball's geometry.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // Filtering and addressing of the refraction and scene samplers, the bump matrix.
  void OnResetDevice() override;
  // Backdrop, the scene refracted in the ball, its pictures, the margins of a fitted backdrop.
  void DrawFinal() override;
  // Moves the ball's view on: sway, or the scroll of the scene.
  void Update(float time) override;
  // The capture always holds the picture stretched; the backdrop and the ball follow the screen.
  void Resize(int width, int height) override;
  // Stretches or fits the backdrop picture (the captured scene is always stretched).
  void SetStretch(bool flag) override;
  bool NeedsSceneCapture() const override { return ballOff.value == 0; }
  // With the ball on, the backdrop (and its bars) covers the screen; without it, the screen stays
  // black.
  bool DrawsEveryPixel() const override {
    return NeedsSceneCapture() && capture.current ? backdropQuad.texture != nullptr
                                                  : DS_2D_Light::DrawsEveryPixel();
  }

  // Camera distance, zoom of the view inside the ball and sway amplitude from size and zoom.
  void ComputeBallValues();
  // The ball's world, view and projection on the device, and the matrix that maps camera-space
  // positions into the captured scene.
  math::Matrix SetBallTransforms();

  gfx::TexturePtr refractionMap, circleMask, gradientTexture;
  TextureInfo highlightImage, rimImage, shadowImage, backdropImage;
  DS_SimpleMesh<DX_V::TPC> ballMargins[4];
  DS_TexturedQuad backdropQuad;
  // The ball drawn as a polygon just around its circle, not its whole square: the square's
  // corners would only be masked back to the backdrop.
  DS_SimpleMesh<BallVertex> ballDisc;
  DS_SimpleMesh<BallVertex> shadowQuad;
  float cameraDistance = -600.0f;
  float viewZoom = 1.0f;
  float swayBase = 0.0f;
  float horizontalRatio = 1.0f;
  float verticalRatio = 1.0f;
  float swayValue = 0.0f;     // -1 .. 1 in motion 3
  float scrollOffset = 0.0f;  // 0 .. 1 of the screen's width in motions 1 and 2
  bool ballStretch = false;   // backdrop mode 1: the backdrop picture fills the screen

 private:
  bool FittedBackdrop() const;
  void DrawBall(gfx::Device& d, const gfx::TexturePtr& scene);
  // A picture over the ball, cut to the ball's circle.
  void DrawOverlay(gfx::Device& d, const gfx::TexturePtr& picture);
};
