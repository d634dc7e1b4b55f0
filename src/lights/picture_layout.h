#pragma once
// Where a slide's picture lies and the camera that puts it there: on a screenWidth x
// screenHeight screen, stretched over it or fitted with its aspect kept; and, while the scene is
// captured, stretched over the capture target. It reads the light's picture, screen size and
// stretch setting as they are now, and keeps the camera's matrices.
#include "platform/gfx/device.h"
#include "platform/math/d3dx_math.h"
#include "render/mesh.h"
#include "render/placement_quad.h"
#include "render/scene_state.h"

class DS_PictureLayout {
 public:
  DS_PictureLayout(const DS_PictureQuad& picture, const int& screenWidth, const int& screenHeight,
                   const bool& stretch)
      : picture_(picture),
        screenWidth_(screenWidth),
        screenHeight_(screenHeight),
        stretch_(stretch) {}
  DS_PictureLayout(const DS_PictureLayout&) = delete;
  DS_PictureLayout& operator=(const DS_PictureLayout&) = delete;

  // The device the picture is shown on; null before there is one.
  void SetDevice(gfx::Device* device) { device_ = device; }
  // The picture's rectangle on the screen in back-buffer pixels: the whole screen when
  // stretched, else the largest centred rectangle of the picture's aspect.
  void LayoutQuad(PlacementQuad quad, bool stretched) const;
  // Sets the camera that maps picture pixels into `quad` and keeps its matrices.
  void ApplyCamera(const PlacementQuad quad, bool stretched);
  // Lays the picture out as the stretch setting says and sets the camera for it.
  void Apply();
  // Drawing goes into a capture target (the picture stretched over it) or back to the screen:
  // the camera follows.
  void DrawIntoCapture(bool capturing);
  // View and projection of the camera; world = objectWorld x placement.
  void UseCamera(gfx::Device& d, const math::Matrix& objectWorld) const;
  // The same, moved half a pixel up and left, so a quad over whole pixels samples its texture at
  // texel centres: a picture the size of its rectangle lands texel for pixel.
  void UseCameraAtTexelCentres(gfx::Device& d, const math::Matrix& objectWorld) const;
  // Picture pixels to clip space: placement x view x projection.
  math::Matrix PlacementViewProjection() const { return placement_ * view_ * projection_; }
  const math::Matrix& Placement() const { return placement_; }

  // The picture's rectangle on the current target, in pixels.
  void PictureOnTarget(float* x0, float* y0, float* x1, float* y1) const;
  // The picture's texels fall one on each pixel of the target, centre on centre.
  bool PictureLandsTexelForPixel() const;
  // The picture's rectangle on the current target when its edges lie on whole pixels and it is
  // not moved by its own transform.
  bool PictureOnWholePixels(gfx::Rect* pixels) const;
  // The whole pixels `area` of the picture covers on the current target.
  gfx::Rect TargetPixels(const UvRect& area) const;
  // The view record constructors place their objects by: the fitted picture whatever the
  // stretch setting says, the back buffer's scale and the picture's size.
  void Publish(DS_ViewRecord& view) const;

 private:
  const DS_PictureQuad& picture_;
  const int& screenWidth_;
  const int& screenHeight_;
  const bool& stretch_;
  gfx::Device* device_ = nullptr;
  bool capturing_ = false;
  math::Matrix placement_, view_, projection_;
};
