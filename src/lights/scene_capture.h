#pragma once
// A slide's scene capture: drawing redirected into one of the light's two screen-sized targets
// while a light composites the whole slide itself, and copies of the scene drawn so far for the
// objects that read it.
#include "lights/picture_layout.h"
#include "platform/gfx/device.h"
#include "player/render_utils.h"
#include "render/placement_quad.h"

class DS_SceneCapture {
 public:
  // The targets are the light's; the layout follows the target drawn into.
  DS_SceneCapture(DS_RenderTargetPair& targets, DS_PictureLayout& layout)
      : targets_(targets), layout_(layout) {}
  DS_SceneCapture(const DS_SceneCapture&) = delete;
  DS_SceneCapture& operator=(const DS_SceneCapture&) = delete;

  void SetDevice(gfx::Device* device) { device_ = device; }
  // Redirects drawing into the current target with the picture stretched over it (made at the
  // back buffer's size when there is none; without one everything draws to the screen).
  void Begin();
  // Back to the screen and the real layout, cleared first when asked; answers the captured
  // scene.
  gfx::TexturePtr End(bool clear);
  // The rectangle `read` of the scene drawn so far into the current target, in a texture that
  // the picture's texture coordinates address like the picture itself; the rest of that texture
  // is undefined. Copied texel for texel: nothing is resampled. The picture itself when there is
  // nothing to copy.
  gfx::TexturePtr CopyOfScene(const UvRect& read, const gfx::TexturePtr& picture);
  // Releases the targets and the copy (they live in the default pool).
  void Release();

 private:
  DS_RenderTargetPair& targets_;
  DS_PictureLayout& layout_;
  gfx::Device* device_ = nullptr;
  bool capturing_ = false;
  gfx::TexturePtr sceneCopy_;  // what CopyOfScene answers
};
