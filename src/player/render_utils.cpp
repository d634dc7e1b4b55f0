/*
 * Helpers for drawing into the back buffer: they build and scale placement quads whose corners are
 * back-buffer pixels, create and resample textures, keep a pair of render targets that rendering
 * alternates between, set an orthographic camera in which y grows downward, and give smooth
 * one-dimensional noise. The quad helpers write only x and y of each corner; DefaultPlacementQuad
 * fills the rest first.
 */
#include "player/render_utils.h"

#include <cmath>

#include "platform/gfx/d3dx_texture.h"
#include "player/resource_cache.h"

gfx::SurfaceDesc GetBackBufferDesc(gfx::Device& device) {
  const gfx::SurfacePtr back = device.GetBackBuffer();
  // A value-initialized description when the device has no back buffer, so callers get zero sizes
  // rather than a failure.
  return back ? back->GetDesc() : gfx::SurfaceDesc{};
}

void CreatePlainTexture(gfx::Device& device, gfx::TexturePtr& slot, uint32_t width, uint32_t height,
                        gfx::Format format, uint32_t usage, gfx::Pool pool) {
  // The slot lets go of its old texture before the new one is made, so the slot does not hold both
  // at once.
  slot.reset();
  slot = device.CreateTexture(width, height, 1, usage, format, pool);
}

gfx::TexturePtr ResampleTexture(gfx::Device& device, const gfx::TexturePtr& source, uint32_t width,
                                uint32_t height, gfx::Format format) {
  if (!source) return nullptr;
  if (format == gfx::Format::Unknown) format = source->GetFormat();
  // Compressed formats become A8R8G8B8 for the filtered copy; only level 0 of the new texture is
  // filled here.
  if (gfx::IsCompressed(format)) format = gfx::Format::A8R8G8B8;
  gfx::TexturePtr t = device.CreateTexture(width, height, 0, 0, format, gfx::Pool::Managed);
  if (!t) return nullptr;
  gfx::LoadSurfaceFromSurface(t->GetSurfaceLevel(0), source->GetSurfaceLevel(0),
                              gfx::Filter::Triangle);
  return t;
}

namespace {
// Each corner is 5 floats with x and y first; the bottom corners take y1 because y grows downward.
void SetCorners(PlacementQuad quad, float x0, float y0, float x1, float y1) {
  // Corners left-bottom, left-top, right-bottom, right-top; w, u, v stay as they are.
  quad[0] = x0, quad[1] = y1;
  quad[5] = x0, quad[6] = y0;
  quad[10] = x1, quad[11] = y1;
  quad[15] = x1, quad[16] = y0;
}
}  // namespace

void MakeFullScreenQuad(gfx::Device& device, PlacementQuad quad) {
  DefaultPlacementQuad(quad);
  gfx::SurfaceDesc bb = GetBackBufferDesc(device);
  SetCorners(quad, 0, 0, float(bb.width), float(bb.height));
}

void FitQuadToImage(PlacementQuad quad, const TextureInfo& image, float width, float height) {
  DefaultPlacementQuad(quad);
  float a = image.aspect;
  float w, h, x = 0, y = 0;
  // The image is taller than the area, so height fits: area 1920x1080 with aspect 0.75 gives h
  // 1080, w 1440, x 240.
  if (height / width < a) {
    h = height;
    w = height / a;
    x = (width - w) / 2;
  } else {
    w = width;
    h = width * a;
    y = (height - h) / 2;
  }
  SetCorners(quad, x, y, x + w, y + h);
}

void ScaleQuadToBackBuffer(gfx::Device& device, PlacementQuad quad, float refWidth,
                           float refHeight) {
  gfx::SurfaceDesc bb = GetBackBufferDesc(device);
  // Corners in reference units become back-buffer pixels: a 1024 reference on a 2048-wide back
  // buffer doubles every x.
  float sx = float(bb.width) / refWidth, sy = float(bb.height) / refHeight;
  for (int c = 0; c < 4; ++c) {
    quad[c * 5] *= sx;
    quad[c * 5 + 1] *= sy;
  }
}

void DS_RenderTargetPair::Create(gfx::Device& d, int32_t w, int32_t h) {
  device = &d;
  width = w;
  height = h;
  Release();
  // Both targets are made again at the new size; the index is kept, so current points at the same
  // slot as before.
  for (auto& t : targets)
    t = d.CreateTexture(uint32_t(w), uint32_t(h), 1, gfx::usage::kRenderTarget,
                        gfx::Format::A8R8G8B8, gfx::Pool::Default);
  if (index != -1) current = targets[index];
}

void DS_RenderTargetPair::CreateFrom(gfx::Device& d, const gfx::TexturePtr& source, int32_t w,
                                     int32_t h) {
  Create(d, w, h);
  if (source && current)
    gfx::LoadSurfaceFromSurface(current->GetSurfaceLevel(0), source->GetSurfaceLevel(0),
                                gfx::Filter::Triangle);
}

gfx::TexturePtr DS_RenderTargetPair::Flip() {
  // An index of -1 (no slot chosen) becomes 0. The new current target is bound and cleared to
  // opaque black, and the other one, drawn before, is returned for reading.
  index = (index + 1) % 2;
  current = targets[index];
  if (device && current) {
    device->SetRenderTarget(0, current->GetSurfaceLevel(0));
    device->Clear(gfx::clear::kTarget, 0xFF000000, 1.0f, 0);
  }
  return targets[1 - index];
}

void DS_RenderTargetPair::Begin(const gfx::TexturePtr& texture) {
  if (!device) return;
  // Begin and End go in pairs: End restores the target and depth surface saved here, then drops
  // them.
  savedTarget = device->GetRenderTarget(0);
  savedDepth = device->GetDepthStencilSurface();
  if (texture) device->SetRenderTarget(0, texture->GetSurfaceLevel(0));
  device->SetDepthStencilSurface(nullptr);
}

void DS_RenderTargetPair::End() {
  if (device && savedTarget) device->SetRenderTarget(0, savedTarget);
  if (device) device->SetDepthStencilSurface(savedDepth);
  savedTarget.reset();
  savedDepth.reset();
}

void DS_RenderTargetPair::Release() {
  current.reset();
  targets[0].reset();
  targets[1].reset();
}

void SetupPlacementCamera(gfx::Device& device, math::Matrix* placement, float width, float height,
                          const PlacementQuad quad, float refWidth, float refHeight,
                          bool fixAspect) {
  device.SetTransform(gfx::TransformType::World, math::Identity());
  device.SetTransform(gfx::TransformType::View, math::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  // Bottom = height, top = 0: y grows downward like screen pixels.
  device.SetTransform(gfx::TransformType::Projection,
                      math::OrthoOffCenterLH(0, width, height, 0, -5000, 5000));
  if (!placement) return;
  gfx::SurfaceDesc bb = GetBackBufferDesc(device);
  // The scale follows the width ratio when the quad's top-left y is nonzero, the height ratio
  // otherwise; the offsets turn back-buffer pixels into units of width and height.
  float s = quad[6] != 0 ? width / refWidth : height / refHeight;
  float tx = quad[0] / (float(bb.width) / width);
  float ty = quad[6] / (float(bb.height) / height);
  *placement = math::Scaling(s, s, 1) * math::Translation(tx, ty, 0);
  // Width 1920, height 1080, reference 1024x768: the x scale is multiplied by
  // 1920*(768/1080)/1024, about 1.333.
  if (fixAspect) (*placement)[0][0] *= width * (refHeight / height) / refWidth;
}

namespace {
double NoiseValue(int32_t k) {
  uint32_t n = uint32_t(k);
  n = n ^ (n << 13);
  uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  // v is at most 2^31-1, so the value lies in (-1, 1].
  return 1.0 - double(v) / 1073741824.0;
}
}  // namespace

double Noise1D(double x) {
  int32_t i = int32_t(x);  // toward zero
  double f = x - i;
  // Cosine easing between the lattice values at i and i+1: f 0 gives NoiseValue(i) exactly, f 0.5
  // their mean.
  double t = (1.0 - std::cos(f * 3.1415927410125732)) * 0.5;
  return NoiseValue(i) * (1.0 - t) + NoiseValue(i + 1) * t;
}

double FractalNoise1D(double x, double period, double persistence) {
  // Two octaves: the second at twice the frequency, weighted by persistence, so with persistence
  // at or above 0 the sum stays within 1 + persistence of zero.
  return Noise1D(x / period) + persistence * Noise1D(2 * x / period);
}
