#pragma once
// The sprite array: one indexed triangle list with a textured quad per sprite, the texture set it
// draws with (image frames with durations, and independently a horizontal strip), and the render
// object that moves and writes the sprites of a sprite constructor each frame.
#include <list>
#include <memory>
#include <vector>

#include "params/bindings.h"
#include "render/abobj.h"
#include "render/mesh.h"
#include "render/sprite.h"

class DS_BaseSpriteProp;
struct DS_RenderContext;

// The texture set of a sprite array.
template <class V>
class DS_SpriteArrayT : public DS_IndexedMesh<V> {
 public:
  std::vector<gfx::TexturePtr> frames;  // one per image frame; empty when the image did not load
  std::vector<float> frameDurations;    // clock seconds per frame; empty for a still image
  int imageWidth = 0;
  int imageHeight = 0;
  float aspect = 1.0f;  // image height / width
};

// Playback state of an animated image.
template <class B>
class AnimatedTexture : public B {
 public:
  // Steps to the next frame once the current one has been shown longer than its duration (on
  // the caller's clock); true when the frame changed.
  bool Advance(float clock) {
    if (this->frameDurations.empty()) return false;
    if (clock - lastSwitch > this->frameDurations[currentFrame]) {
      lastSwitch = clock;
      currentFrame = (currentFrame + 1) % this->frameDurations.size();
      return true;
    }
    return false;
  }

  unsigned currentFrame = 0;
  float lastSwitch = 0.0f;
};

// Draws every sprite kind. Owns a private copy of its constructor, whose sprite count is bound to
// the count handler.
class DS_SpriteArrayObj : public DS_ABObj, public AnimatedTexture<DS_SpriteArrayT<DX_V::PCT>> {
 public:
  // Takes ownership of the copy, loads its images from the document's resources and makes its
  // sprites on the context's device.
  DS_SpriteArrayObj(const DS_RenderContext& context, DS_BaseSpriteProp* properties);
  ~DS_SpriteArrayObj() override;
  DS_SpriteArrayObj(const DS_SpriteArrayObj&) = delete;
  DS_SpriteArrayObj& operator=(const DS_SpriteArrayObj&) = delete;

  void Render(DS_2D_Light& target) override;
  void DrawPlacement(DS_2D_Light& target, int arg) override;
  // Advances the properties' clock, moves every sprite and rewrites the first spriteCount quads.
  void Update(float time) override;
  void OnScreenResize() override;
  bool HitTest(const int point[2]) override;

  // Sprites written and drawn: the count setting, bounded by what one 16-bit indexed mesh holds.
  unsigned DrawnCount() const;
  // The frame texture drawn now, or null when the image did not load. A document may list more
  // durations than frames; the frame number then wraps around the frames that exist.
  gfx::TexturePtr CurrentTexture() const;

  std::unique_ptr<DS_BaseSpriteProp> properties;
  // Never shrinks: a lower count hides the surplus, a higher one shows it again where it is.
  std::list<DS_Sprite> sprites;
  gfx::TexturePtr overlay;  // first frame of the second image, or null
  unsigned stripFrame = 0;
  float stripLastSwitch = 0.0f;
  bool staticObject = false;

 private:
  void OnCount(uint32_t n);
  void CreateSprite();
  void StepStrip(unsigned frames);

  gfx::Device& device_;
  BindingSet bindings;  // after properties: the count binding leaves the parameter first
};
