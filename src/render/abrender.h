#pragma once
// The draw services every render object of a slide draws itself through: the slide's light
// implements them, so a derived light can change how everything in the slide is drawn. Render
// objects know only this; the lights sit above them.
#include <cstdint>
#include <vector>

#include "document/item.h"
#include "platform/effect/effect.h"
#include "render/mesh.h"
#include "render/placement_quad.h"
#include "render/sprite_array.h"

class DS_ABRender : public DS_IOF_Item {
 public:
  // Placement markers: the quad untextured (textureSet 0) or one marker texture per corner.
  virtual void DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                                bool fullAlpha) = 0;
  // The mesh drawn with every pass of the effect, changing pixels inside the areas only (bands
  // from top to bottom).
  virtual void DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& mesh, gfx::Effect& effect,
                              const std::vector<UvRect>& areas) = 0;
  virtual void DrawMeshList(const DS_MeshPart& part) = 0;
  virtual void DrawSpriteArray(const DS_SpriteArray& array) = 0;
  // The part's instances are its frame's children.
  virtual void DrawMeshListTwoSided(const DS_TexturedMesh& part) = 0;
  // What an object needing a copy of the scene reads; the picture between object draws.
  virtual gfx::TexturePtr* SceneTexture() = 0;
  virtual const DS_PictureQuad& PictureQuad() const = 0;
  virtual uint32_t PictureWidth() const = 0;
  virtual uint32_t PictureHeight() const = 0;

  // The brush's alpha as linear filtering reads it at each pixel of the picture's `bands`, in a
  // texture read one texel per pixel with point sampling (the picture's texture coordinates
  // address it); null where that gives no saving or no other frame, and while the copy is not
  // made yet.
  virtual gfx::TexturePtr BrushOnPixels(const gfx::TexturePtr& brush,
                                        const std::vector<UvRect>& bands) = 0;
  // Whether reading the scene copy one texel per pixel (which gives the same frame) saves time
  // in this slide's layout on this device.
  virtual bool TexelForPixelPays() const = 0;
};
