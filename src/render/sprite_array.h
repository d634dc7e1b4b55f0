#pragma once
// The sprite array: one indexed triangle list with a textured quad per sprite and the texture set
// it draws with (image frames with durations; the horizontal strip is its owner's).
#include <cstdint>
#include <vector>

#include "render/mesh.h"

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

// What a sprite array is drawn from: its quads, the image frame shown now, the overlay, and
// whether it adds itself to the scene.
class DS_SpriteArray : public AnimatedTexture<DS_SpriteArrayT<DX_V::PCT>> {
 public:
  // The frame texture drawn now, or null when the image did not load. A document may list more
  // durations than frames; the frame number then wraps around the frames that exist.
  gfx::TexturePtr CurrentTexture() const {
    if (frames.empty()) return nullptr;
    return frames[currentFrame % frames.size()];
  }
  // The owner's blend setting: 0 blends by alpha, anything else adds (unless there is an
  // overlay).
  virtual int32_t BlendSetting() const = 0;

  gfx::TexturePtr overlay;  // first frame of the second image, or null

 protected:
  ~DS_SpriteArray() = default;
};
