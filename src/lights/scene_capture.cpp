/*
 * Redirects drawing into the light's capture targets between Begin and End, and copies part of the
 * scene drawn so far into a texture the picture's coordinates address. Begin makes the targets
 * once, at the back buffer's size, then switches the layout to the capture; End switches back only
 * when Begin really began. CopyOfScene keeps one copy texture and remakes it whenever the
 * picture's rectangle changes size.
 */
#include "lights/scene_capture.h"

#include <algorithm>
#include <cmath>

void DS_SceneCapture::Begin() {
  if (!targets_.current && device_) {
    const gfx::SurfaceDesc bb = GetBackBufferDesc(*device_);
    targets_.Create(*device_, int32_t(bb.width), int32_t(bb.height));
  }
  // Without capture targets (none could be made) everything draws straight to the screen.
  if (!targets_.current) return;
  targets_.Begin(targets_.current);
  // Lets End undo only what Begin actually did.
  capturing_ = true;
  layout_.DrawIntoCapture(true);
}

gfx::TexturePtr DS_SceneCapture::End(bool clear) {
  if (capturing_) {
    layout_.DrawIntoCapture(false);
    targets_.End();
    capturing_ = false;
  }
  // Opaque black and far depth; this happens even when nothing was captured.
  if (clear && device_)
    device_->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  return targets_.current;
}

gfx::TexturePtr DS_SceneCapture::CopyOfScene(const UvRect& read, const gfx::TexturePtr& picture) {
  if (!device_ || read.Empty()) return picture;
  gfx::Device& d = *device_;
  // The copy covers the picture's rectangle texel for pixel, so picture coordinates address it.
  float x0, y0, x1, y1;
  layout_.PictureOnTarget(&x0, &y0, &x1, &y1);
  // The copy is the picture's rectangle rounded to whole pixels, never smaller than 1 x 1.
  const auto width = uint32_t(std::max(1L, std::lround(x1 - x0)));
  const auto height = uint32_t(std::max(1L, std::lround(y1 - y0)));
  if (!sceneCopy_ || sceneCopy_->Width() != width || sceneCopy_->Height() != height)
    sceneCopy_ = d.CreateTexture(width, height, 1, gfx::usage::kRenderTarget, gfx::Format::A8R8G8B8,
                                 gfx::Pool::Default);
  if (!sceneCopy_) return picture;
  // One pixel more on each side for the reader's linear filtering.
  const gfx::SurfacePtr target = d.GetRenderTarget(0);
  const gfx::Rect inner = layout_.TargetPixels(read);
  const int32_t left = int32_t(std::lround(x0)), top = int32_t(std::lround(y0));
  // Widened by the border pixel, then clipped to both the target and the picture's rectangle:
  // inner left 50 and picture left 40 give 49.
  gfx::Rect from{std::max({inner.left - 1, 0, left}), std::max({inner.top - 1, 0, top}),
                 std::min({inner.right + 1, int32_t(target->Width()), left + int32_t(width)}),
                 std::min({inner.bottom + 1, int32_t(target->Height()), top + int32_t(height)})};
  if (from.Empty()) return sceneCopy_;
  // The same pixels shifted into the copy's coordinates, so 49 lands at 9; equal sizes mean the
  // point filter only copies.
  const gfx::Rect to{from.left - left, from.top - top, from.right - left, from.bottom - top};
  d.StretchRect(target, &from, sceneCopy_->GetSurfaceLevel(0), &to, gfx::TexFilter::Point);
  return sceneCopy_;
}

void DS_SceneCapture::Release() {
  targets_.Release();
  sceneCopy_.reset();
}
