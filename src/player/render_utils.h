#pragma once
// Render utilities shared by slides, lights and screen effects: back-buffer size, texture creation
// and resampling, placement quads, the render-target pair used for scene capture, the placement
// camera and a one-dimensional value noise. They work on the device the caller hands them.
// (Scene tier, like resource_cache.*; the rest of this folder is the player.)
#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"
#include "platform/math/d3dx_math.h"
#include "render/placement_quad.h"

struct TextureInfo;

// Description of back buffer 0; all zero when there is none.
gfx::SurfaceDesc GetBackBufferDesc(gfx::Device& device);

// Releases the slot's texture, then creates a one-level texture into it (null on failure).
void CreatePlainTexture(gfx::Device& device, gfx::TexturePtr& slot, uint32_t width, uint32_t height,
                        gfx::Format format, uint32_t usage, gfx::Pool pool);

// A managed copy of the source's top level scaled to width x height (triangle filter) in a
// texture with a full mip chain whose other levels are left unfilled. Unknown format keeps the
// source's. Null when the source is empty.
gfx::TexturePtr ResampleTexture(gfx::Device& device, const gfx::TexturePtr& source, uint32_t width,
                                uint32_t height, gfx::Format format);

// The back buffer's rectangle: (0, H), (0, 0), (W, H), (W, 0).
void MakeFullScreenQuad(gfx::Device& device, PlacementQuad quad);
// The largest rectangle of the image's aspect inside width x height, centred.
void FitQuadToImage(PlacementQuad quad, const TextureInfo& image, float width, float height);
// Scales corner positions from a refWidth x refHeight frame to the back buffer.
void ScaleQuadToBackBuffer(gfx::Device& device, PlacementQuad quad, float refWidth,
                           float refHeight);

// Two screen-sized render-target textures drawn into alternately, on the device they were made on.
class DS_RenderTargetPair {
 public:
  DS_RenderTargetPair() = default;
  DS_RenderTargetPair(const DS_RenderTargetPair&) = delete;
  DS_RenderTargetPair& operator=(const DS_RenderTargetPair&) = delete;

  void Create(gfx::Device& device, int32_t width, int32_t height);
  // Create, then copy the source's top level into the current target.
  void CreateFrom(gfx::Device& device, const gfx::TexturePtr& source, int32_t width,
                  int32_t height);
  // Makes the other target current, draws into it (cleared to opaque black) and returns the
  // one drawn before.
  gfx::TexturePtr Flip();
  // Saves render target 0 and the depth surface, then draws into the texture without depth.
  void Begin(const gfx::TexturePtr& texture);
  // Puts back what Begin saved.
  void End();
  // Drops the three texture references (the targets live in the default pool).
  void Release();

  gfx::Device* device = nullptr;
  gfx::TexturePtr current;
  gfx::TexturePtr targets[2];
  gfx::SurfacePtr savedTarget;
  gfx::SurfacePtr savedDepth;
  int32_t width = 0;
  int32_t height = 0;
  int32_t index = 0;
};

// World identity, view looking at the origin from (0, 0, -1), and an orthographic projection over
// 0..width x height..0 are set on the device; `placement` receives the matrix that maps content
// authored for refWidth x refHeight into the placement quad.
void SetupPlacementCamera(gfx::Device& device, math::Matrix* placement, float width, float height,
                          const PlacementQuad quad, float refWidth, float refHeight,
                          bool fixAspect);

// Value noise with cosine interpolation, and two octaves of it.
double Noise1D(double x);
double FractalNoise1D(double x, double period, double persistence);
