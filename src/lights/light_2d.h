#pragma once
// The 2D light family: each slide's background layer and render service. A plain DS_2D_Light
// shows the background picture; the derived lights replace it with an animated effect. Every
// light's data is its own level followed by the DS_2D_Light level.
#include <memory>
#include <vector>

#include "document/file_link.h"
#include "document/item.h"
#include "params/bindings.h"
#include "params/param_io.h"
#include "platform/effect/effect.h"
#include "player/render_utils.h"
#include "player/resource_cache.h"
#include "render/mesh.h"

class DS_ABObj;
class DS_SpriteArrayObj;
struct DS_RenderContext;

// The background picture as a textured quad in picture pixels, with what the picture is.
struct DS_PictureQuad : DS_SimpleMesh<DX_V::PT> {
  TextureInfo image;
};

class DS_2D_Light : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_2D_Light, 2)
  DS_2D_Light();
  // Lights are shared through CountedRef, never copied.
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;

  // ---- render services: every render object of the slide draws itself through these, so a
  // derived light can change how the whole slide is drawn ----

  // Placement markers: the quad untextured (textureSet 0) or one marker texture per corner.
  virtual void DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                                bool fullAlpha);
  // The mesh drawn with every pass of the effect, changing pixels inside the areas only (bands
  // from top to bottom).
  virtual void DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& mesh, gfx::Effect& effect,
                              const std::vector<UvRect>& areas);
  virtual void DrawMeshList(const DS_MeshPart& part);
  virtual void DrawSpriteArray(const DS_SpriteArrayObj& array);
  // The part's instances are its frame's children.
  virtual void DrawMeshListTwoSided(const DS_TexturedMesh& part);
  // What an object needing a copy of the scene reads; the picture between object draws.
  virtual gfx::TexturePtr* SceneTexture() { return &sceneTexture; }
  virtual const DS_PictureQuad& PictureQuad() const { return pictureQuad; }
  virtual uint32_t PictureWidth() const { return pictureQuad.image.width; }
  virtual uint32_t PictureHeight() const { return pictureQuad.image.height; }

  // ---- the slide's frame protocol ----

  // Keeps the context the slide hands down for everything the light draws and fetches.
  virtual void OnCreateDevice(const DS_RenderContext& context);
  // Device states of 2D drawing.
  virtual void OnResetDevice();
  // Releases the screen-sized targets; they are made again when next needed.
  virtual void OnLostDevice();
  // After every object: the margin bars (unless stretched).
  virtual void DrawFinal();
  virtual void DrawBackground();
  virtual void Update(float) {}
  // Lays the picture out on a width x height screen (stretched, or fitted with margin bars) and
  // publishes the view record.
  virtual void Resize(int width, int height);
  virtual void SetStretch(bool stretch);
  // The slide show's fade: pre-transformed colour vertices, blended.
  virtual void DrawColourQuad(const DS_SimpleMesh<DX_V::TPC>& mesh);
  // The desktop icon overlay: its texture's alpha times the vertex alpha.
  virtual void DrawTexturedQuad(const DS_TexturedQuad& mesh);
  // Redirects drawing into a capture target with the picture stretched over it (made at the
  // back buffer's size when there is none).
  virtual void BeginSceneCapture();
  // Back to the screen and the real layout; answers the captured scene.
  virtual gfx::TexturePtr EndSceneCapture(bool clear);
  // A light that composites the whole slide itself answers true.
  virtual bool NeedsSceneCapture() const { return false; }
  // Fetches the picture again and lays it out at the stored size.
  virtual void RebindPicture();
  // True when the background and the final pass write every pixel of the screen, so the frame
  // needs no clear first. A derived light whose background leaves pixels unwritten answers false.
  virtual bool DrawsEveryPixel() const { return pictureQuad.image.texture != nullptr; }

  // Draws the objects from the last to the first, all into the current target. Each one needing
  // a copy of the scene gets the part it reads of the scene drawn so far (CopyOfScene).
  void DrawObjects(const std::vector<CountedRef<DS_ABObj>>& objects);
  // The rectangle `read` of the scene drawn so far into the current target, in a texture that
  // the picture's texture coordinates address like the picture itself; the rest of that texture
  // is undefined. Copied texel for texel: nothing is resampled.
  gfx::TexturePtr CopyOfScene(const UvRect& read);
  // The brush's alpha as linear filtering reads it at each pixel of the picture's `bands`, in a
  // texture read one texel per pixel with point sampling (the picture's texture coordinates
  // address it). Only with a software renderer, where it saves a filtered fetch per pixel, and
  // where the picture lands on whole pixels and magnifies the brush; else null, as while the
  // copy is not made yet (from the second frame on, one a frame). Brushes whose bands lie apart
  // share one texture.
  gfx::TexturePtr BrushOnPixels(const gfx::TexturePtr& brush, const std::vector<UvRect>& bands);
  // A software renderer draws this slide with the picture on whole pixels: reading the scene
  // copy or a brush copy one texel per pixel (which gives the same frame) then saves it time.
  bool TexelForPixelPays() const;

  DS_ImageFileLink picture{5, u"common_res.dll"};

 protected:
  // The DS_2D_Light level that ends the data of every derived light.
  void SerializeLightLevel(doc::Archive& ar);

 private:
  BindingSet pictureBindings;  // after `picture`: the binding leaves the link's list first

 public:
  DS_PictureQuad pictureQuad;
  DS_SimpleMesh<DX_V::TPC> marginBars[4];  // left, right, top, bottom
  gfx::TexturePtr spriteTextures[5];       // shared textures 54, 55, 56, 57, 61
  gfx::TexturePtr sceneTexture;
  bool stretch = false;
  DS_RenderTargetPair capture;
  int screenWidth = 0;
  int screenHeight = 0;

 protected:
  // The context's device; null before OnCreateDevice.
  gfx::Device* Device() const;
  // The picture's rectangle on a screenWidth x screenHeight screen in back-buffer pixels: the
  // whole screen when stretched, else the largest centred rectangle of the picture's aspect.
  void LayoutQuad(PlacementQuad quad, bool stretched) const;
  // Sets the camera that maps picture pixels into `quad` and keeps its matrices.
  void ApplyPlacementCamera(const PlacementQuad quad, bool stretched);
  // View and projection of the placement camera; world = objectWorld x placement.
  void UsePlacementCamera(gfx::Device& d, const math::Matrix& objectWorld) const;
  // The same, moved half a pixel up and left, so a quad over whole pixels samples its texture at
  // texel centres: a picture the size of its rectangle lands texel for pixel.
  void UsePlacementCameraAtTexelCentres(gfx::Device& d, const math::Matrix& objectWorld) const;
  // The picture's rectangle on the current target (the capture holds it stretched), in pixels.
  void PictureOnTarget(float* x0, float* y0, float* x1, float* y1) const;
  // The picture's texels fall one on each pixel of the target, centre on centre.
  bool PictureLandsTexelForPixel() const;
  // The picture's rectangle on the current target when its edges lie on whole pixels and it is
  // not moved by its own transform.
  bool PictureOnWholePixels(gfx::Rect* pixels) const;
  // The whole pixels `area` of the picture covers on the current target.
  gfx::Rect TargetPixels(const UvRect& area) const;
  // The first frame of a picture link as the document resources resolve it; empty when the
  // picture is missing or there is no device yet.
  TextureInfo ImageOf(const DS_ImageFileLink& link) const;
  // Picture pixels to clip space: placement x view x projection.
  math::Matrix PlacementViewProjection() const { return placement_ * view_ * projection_; }
  // The mesh untextured and blended, colour and alpha from its vertices; blending stays on.
  void DrawVertexColoured(gfx::Device& d, const DS_SimpleMesh<DX_V::PC>& mesh) const;
  // Black bars around `quad` (left, right, top, bottom), each one pixel past the rectangle's
  // offset so no column of its filtered edge shows; zero-sized where the rectangle touches.
  // Answers the thickness of the side bars and of the top and bottom bars.
  struct BarThickness {
    int sides = 0;
    int topAndBottom = 0;
  };
  static BarThickness PlaceMarginBars(DS_SimpleMesh<DX_V::TPC> (&bars)[4],
                                      const PlacementQuad quad);

  const DS_RenderContext* context_ = nullptr;

 private:
  void BindPicture();

  math::Matrix placement_, view_, projection_;
  bool capturing_ = false;
  gfx::TexturePtr sceneCopy_;  // what CopyOfScene answers
  // What BrushOnPixels made: textures of the picture's size on the target, each holding the
  // bands of one or more brushes, and which brush went where.
  struct BrushSheet {
    gfx::TexturePtr texture;
    std::vector<gfx::Rect> taken;
  };
  struct BrushPlaced {
    std::weak_ptr<gfx::Texture> brush;
    const gfx::Texture* key;
    size_t sheet;
  };
  std::vector<BrushSheet> brushSheets_;
  std::vector<BrushPlaced> brushesPlaced_;
  // Copies BrushOnPixels may still make in this frame: none in the first, so it shows without
  // waiting for them, then one a frame.
  int brushCopiesAllowed_ = 0;
  bool drewObjects_ = false;
};

doc::Registry<DS_2D_Light>& LightRegistry();
std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field);

#define DS_REGISTER_LIGHT(Class) DS_REGISTER_ITEM(LightRegistry, DS_2D_Light, Class)

// Light colours (red in the low byte) travel as unsigned longs.
void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour);
// A light colour in the device's order (0xAARRGGBB): red and blue change places.
inline uint32_t DeviceColour(uint32_t lightColour) {
  return (lightColour & 0xFF00FF00u) | (lightColour & 0xFFu) << 16 | (lightColour >> 16 & 0xFFu);
}
