/*
 * Builds a sprite array from its properties: frames and sizes come from the document's image or
 * sprite frames, and the count binding sizes the indexed quad buffers and grows the sprite list.
 * Each update advances the properties' clock and lets the kind move every sprite. Then, unless the
 * array steps only on frame changes, it rewrites four vertices per drawn sprite from the sprite's
 * corner, axes and colour.
 */
#include "render/sprite_array.h"

#include <algorithm>

#include "constructors/base_sprite_prop.h"
#include "document/doc_res_manager.h"
#include "lights/light_2d.h"
#include "render/random.h"
#include "render/render_context.h"

namespace {
gfx::TexturePtr TextureOf(const doc::TextureHandle& handle) {
  return std::static_pointer_cast<gfx::Texture>(handle);
}
}  // namespace

DS_SpriteArrayObj::DS_SpriteArrayObj(const DS_RenderContext& context, DS_BaseSpriteProp* props)
    : properties(props), device_(context.device) {
  owner = props;
  DS_DocResManager& manager = context.resources;
  // textureSource 1 picks the sprite frames; any other value picks the image frames.
  const ImageFrames& set = props->textureSource == 1 ? manager.GetSpriteFrames(props->image)
                                                     : manager.GetImageFrames(props->image);
  for (const doc::TextureHandle& frame : set.frames) frames.push_back(TextureOf(frame));
  frameDurations = set.frameDurations;
  imageWidth = static_cast<int>(set.imageWidth);
  imageHeight = static_cast<int>(set.imageHeight);
  aspect = set.aspect;
  if (!props->overlayImage.name.empty()) {
    const ImageFrames& second = manager.GetImageFrames(props->overlayImage);
    // Only the first frame of the overlay image is used; an empty set leaves overlay null.
    if (!second.frames.empty()) overlay = TextureOf(second.frames.front());
  }
  // Runs the handler at once with the current count: buffers and sprites are made here.
  bindings.Bind(props->spriteCount, this, &DS_SpriteArrayObj::OnCount);
}

DS_SpriteArrayObj::~DS_SpriteArrayObj() = default;

unsigned DS_SpriteArrayObj::DrawnCount() const {
  // The spriteCount setting is capped at one mesh's quads: 20000 draws 16383.
  return std::min<uint32_t>(properties->spriteCount.value, kMaxQuadsPerMesh);
}

gfx::TexturePtr DS_SpriteArrayObj::CurrentTexture() const {
  if (frames.empty()) return nullptr;
  return frames[currentFrame % frames.size()];
}

void DS_SpriteArrayObj::OnCount(uint32_t) {
  const unsigned n = DrawnCount();
  if (n == 0) {
    // Nothing to draw: without buffers the sprites stop showing, and keep moving out of sight
    // like any hidden surplus.
    vertexBuffer.reset();
    indexBuffer.reset();
    vertexCount = triangleCount = 0;
    return;
  }
  // Sprites are only added, never removed, so lowering the count keeps the surplus in the list.
  BuildQuads(device_, static_cast<int>(n));
  while (sprites.size() < n) CreateSprite();
}

void DS_SpriteArrayObj::CreateSprite() {
  const DS_BaseSpriteProp& p = *properties;
  DS_Sprite& s = sprites.emplace_back();
  // A strip of N frames has frames N times narrower than the image; a strip of no frames is
  // drawn as one.
  s.aspect = aspect;
  // A strip of 4 frames with aspect 0.5 gives a sprite aspect of 2.
  if (p.stripAnimated) s.aspect *= static_cast<float>(std::max(p.stripFrames, 1u));
  // Each new sprite draws from the shared sequence in a fixed order, scale and then sign.
  s.scale = scene_random::Range(p.scaleMin, p.scaleMax);
  s.SetSize(static_cast<float>(p.spriteSize.value));
  s.alphaRate = p.alphaSpeed * scene_random::Sign();
  s.RefreshColour(p);
  properties->InitSprite(s);
}

void DS_SpriteArrayObj::StepStrip(unsigned frameCount) {
  const float t = properties->lastTime;
  // A stripRate of 10 switches once more than 0.1 has passed; with no switch due, a clock earlier
  // than the last switch resets the last switch to 0.
  if (t - stripLastSwitch > 1.0f / properties->stripRate) {
    stripFrame = (stripFrame + 1) % frameCount;
    stripLastSwitch = t;
  } else if (stripLastSwitch > t) {
    stripLastSwitch = 0.0f;  // the clock went back
  }
}

void DS_SpriteArrayObj::Update(float time) {
  DS_BaseSpriteProp& p = *properties;
  const unsigned count = DrawnCount();
  // Nothing moves, not even the clock, while the buffer's quad count differs from the drawn count.
  if (static_cast<unsigned>(vertexCount / 4) != count) return;
  p.AdvanceClock(time);
  for (DS_Sprite& s : sprites) p.UpdateSprite(s);
  const bool changed = Advance(p.clock);
  // Such arrays visibly move only when the image turns to its next frame.
  if (p.stepOnFrameChange.value != 0 && !changed) return;
  DX_V::PCT* v = Lock();
  if (!v) return;
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  // Mirror and vertical flip swap the ends of the texture range, not the geometry.
  if (p.mirror.value != 0) std::swap(u0, u1);
  if (p.flipVertical.value != 0) std::swap(v0, v1);
  // A strip of no frames is drawn as one frame: the whole image.
  const unsigned stripFrames = std::max(p.stripFrames, 1u);
  auto sprite = sprites.begin();
  for (unsigned i = 0; i < count; ++i, ++sprite) {
    const DS_Sprite& s = *sprite;
    if (p.stripAnimated) {
      // With a positive stripRate, the first sprite's call makes any switch that is due; later
      // calls in the same pass find no time elapsed, so every sprite shows the same frame.
      StepStrip(stripFrames);
      // Frame 1 of 4 maps to u from 0.25 to 0.5.
      u0 = static_cast<float>(stripFrame) / static_cast<float>(stripFrames);
      u1 = static_cast<float>(stripFrame + 1) / static_cast<float>(stripFrames);
    }
    const math::Vec3 c = s.Corner();
    const math::Vec3 ex = s.axisX * (2 * s.halfWidth);
    const math::Vec3 ey = s.axisY * (2 * s.halfHeight);
    // The corner c gets (u0, v0) and c + ey gets (u0, v1), matching the left-bottom, left-top,
    // right-bottom, right-top strip order when axisY points down.
    const math::Vec3 corners[4] = {c + ey, c, c + ex + ey, c + ex};
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
    for (int k = 0; k < 4; ++k)
      v[4 * i + k] = {corners[k].x, corners[k].y, corners[k].z, s.colour, uv[k][0], uv[k][1]};
  }
  Unlock();
}

void DS_SpriteArrayObj::Render(DS_2D_Light& target) { target.DrawSpriteArray(*this); }

void DS_SpriteArrayObj::DrawPlacement(DS_2D_Light& target, int arg) {
  PlacementQuad quad;
  properties->GetPlacementQuad(quad);
  DS_SimpleMesh<DX_V::PC> mesh;
  SetQuadPC(device_, mesh, 0x88000000u, quad);
  target.DrawPointSprites(mesh, staticObject ? 1 : 0, arg != 0);
}

void DS_SpriteArrayObj::OnScreenResize() { properties->PixelsFromFractions(); }

bool DS_SpriteArrayObj::HitTest(const int point[2]) {
  return properties->HitTest(static_cast<float>(point[0]), static_cast<float>(point[1]));
}
