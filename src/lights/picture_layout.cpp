/*
 * Works out where the picture lies on the screen or capture target and the camera that places
 * picture pixels there. LayoutQuad gives the rectangle and ApplyCamera turns it into placement,
 * view and projection matrices that UseCamera later sets. Apply and DrawIntoCapture both run these
 * two in that order, the second forcing the stretched rectangle while capturing. PictureOnTarget,
 * TargetPixels and the whole-pixel checks lay the picture out again through the capturing flag
 * DrawIntoCapture last set, so their answers follow the target being drawn into.
 */
#include "lights/picture_layout.h"

#include <algorithm>
#include <cmath>

#include "player/render_utils.h"

namespace {

// Placement-quad corners of the rectangle (x0, y0)-(x1, y1); w, u, v keep their defaults.
void SetRect(PlacementQuad quad, float x0, float y0, float x1, float y1) {
  DefaultPlacementQuad(quad);
  // Five floats per corner, x then y first; PictureOnTarget reads x0, y0, x1 and y1 back from
  // floats 0, 6, 15 and 11, so this corner order must stay as it is.
  const float corners[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
  for (int k = 0; k < 4; ++k) {
    quad[5 * k] = corners[k][0];
    quad[5 * k + 1] = corners[k][1];
  }
}

}  // namespace

void DS_PictureLayout::LayoutQuad(PlacementQuad quad, bool stretched) const {
  const float w = float(screenWidth_), h = float(screenHeight_);
  if (stretched)
    SetRect(quad, 0, 0, w, h);
  else
    FitQuadToImage(quad, picture_.image, w, h);
  // Without a device the rectangle stays in screen units, unscaled to the back buffer.
  if (device_) ScaleQuadToBackBuffer(*device_, quad, w, h);
}

void DS_PictureLayout::ApplyCamera(const PlacementQuad quad, bool stretched) {
  // With no device the matrices keep whatever they held before.
  if (!device_) return;
  SetupPlacementCamera(*device_, &placement_, float(screenWidth_), float(screenHeight_), quad,
                       float(picture_.image.width), float(picture_.image.height), stretched);
  view_ = device_->GetTransform(gfx::TransformType::View);
  projection_ = device_->GetTransform(gfx::TransformType::Projection);
}

void DS_PictureLayout::Apply() {
  PlacementQuad quad;
  LayoutQuad(quad, stretch_);
  ApplyCamera(quad, stretch_);
}

void DS_PictureLayout::DrawIntoCapture(bool capturing) {
  capturing_ = capturing;
  PlacementQuad quad;
  // Capturing overrides the stretch setting: the capture target always gets the picture over its
  // whole area.
  LayoutQuad(quad, capturing || stretch_);
  ApplyCamera(quad, capturing || stretch_);
}

void DS_PictureLayout::UseCamera(gfx::Device& d, const math::Matrix& objectWorld) const {
  d.SetTransform(gfx::TransformType::View, view_);
  d.SetTransform(gfx::TransformType::Projection, projection_);
  d.SetTransform(gfx::TransformType::World, objectWorld * placement_);
}

void DS_PictureLayout::UseCameraAtTexelCentres(gfx::Device& d,
                                               const math::Matrix& objectWorld) const {
  UseCamera(d, objectWorld);
  // The camera spans the screen's size; a pixel of the target is this much of it.
  const gfx::SurfacePtr target = d.GetRenderTarget(0);
  if (!target || screenWidth_ <= 0 || screenHeight_ <= 0) return;
  // Half a target pixel in camera units; for example, an 800-wide screen on a 1600-wide target
  // gives 0.25.
  const float halfX = 0.5f * float(screenWidth_) / float(target->Width());
  const float halfY = 0.5f * float(screenHeight_) / float(target->Height());
  d.SetTransform(gfx::TransformType::World,
                 objectWorld * placement_ * math::Translation(-halfX, -halfY, 0));
}

void DS_PictureLayout::PictureOnTarget(float* x0, float* y0, float* x1, float* y1) const {
  PlacementQuad quad;
  LayoutQuad(quad, capturing_ || stretch_);
  *x0 = quad[0];
  *y0 = quad[6];
  *x1 = quad[15];
  *y1 = quad[11];
}

gfx::Rect DS_PictureLayout::TargetPixels(const UvRect& area) const {
  const gfx::SurfacePtr target = device_ ? device_->GetRenderTarget(0) : nullptr;
  if (!target || area.Empty()) return {};
  float x0, y0, x1, y1;
  PictureOnTarget(&x0, &y0, &x1, &y1);
  const float w = x1 - x0, h = y1 - y0;
  // Values are clamped into 0..limit before the cast, so parts of the area off the target collapse
  // onto its edges.
  auto clamp = [](float v, uint32_t limit) { return int32_t(std::clamp(v, 0.0f, float(limit))); };
  // Floor and ceil round outward, so partly covered pixels count: x0 10, width 100 and u0 0.255
  // give 35.5, which becomes 35.
  return {clamp(std::floor(x0 + area.u0 * w), target->Width()),
          clamp(std::floor(y0 + area.v0 * h), target->Height()),
          clamp(std::ceil(x0 + area.u1 * w), target->Width()),
          clamp(std::ceil(y0 + area.v1 * h), target->Height())};
}

bool DS_PictureLayout::PictureLandsTexelForPixel() const {
  const TextureInfo& image = picture_.image;
  gfx::Rect pixels;
  // The texture must be unpadded (its size equals the image's) and the rectangle must be whole
  // pixels of exactly the image's size.
  return image.texture && image.texture->Width() == image.width &&
         image.texture->Height() == image.height && PictureOnWholePixels(&pixels) &&
         uint32_t(pixels.Width()) == image.width && uint32_t(pixels.Height()) == image.height;
}

bool DS_PictureLayout::PictureOnWholePixels(gfx::Rect* pixels) const {
  // Any transform of the picture's own rules this out.
  if (!(picture_.world == math::Identity())) return false;
  float edges[4];
  PictureOnTarget(&edges[0], &edges[1], &edges[2], &edges[3]);
  int32_t whole[4];
  for (int i = 0; i < 4; ++i) {
    whole[i] = int32_t(std::lround(edges[i]));
    // Edges within a thousandth of a pixel of an integer count as whole.
    if (std::fabs(edges[i] - float(whole[i])) >= 1e-3f) return false;
  }
  *pixels = {whole[0], whole[1], whole[2], whole[3]};
  // Whole edges that enclose nothing still answer false.
  return !pixels->Empty();
}

void DS_PictureLayout::Publish(DS_ViewRecord& view) const {
  // Always the fitted layout, whatever the stretch setting or capture state.
  LayoutQuad(view.backgroundQuad, false);
  const gfx::SurfaceDesc bb = device_ ? GetBackBufferDesc(*device_) : gfx::SurfaceDesc{};
  view.pixelScaleX = float(bb.width) / float(screenWidth_);
  view.pixelScaleY = float(bb.height) / float(screenHeight_);
  view.referenceWidth = int(picture_.image.width);
  view.referenceHeight = int(picture_.image.height);
}
