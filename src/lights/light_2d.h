#pragma once
// The 2D light family: each slide's background layer and render service. A plain DS_2D_Light
// shows the background picture; the derived lights replace it with an animated effect. Every
// light's data is its own level followed by the DS_2D_Light level.
#include <memory>
#include <vector>

#include "document/file_link.h"
#include "document/item.h"
#include "lights/picture_layout.h"
#include "lights/scene_capture.h"
#include "params/bindings.h"
#include "params/param_io.h"
#include "platform/effect/effect.h"
#include "platform/gfx/brush_sheets.h"
#include "player/render_utils.h"
#include "player/resource_cache.h"
#include "render/abobj.h"
#include "render/abrender.h"
#include "render/mesh.h"
#include "render/scene_state.h"

struct DS_RenderContext;

class DS_2D_Light : public DS_ABRender {
 public:
  DS_SCENE_LEVEL(DS_2D_Light, 2)
  DS_2D_Light();
  // Lights are shared through CountedRef, never copied.
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;

  // ---- render services: every render object of the slide draws itself through these, so a
  // derived light can change how the whole slide is drawn ----

  // Placement markers: the quad untextured (textureSet 0) or one marker texture per corner.
  void DrawPointSprites(const DS_SimpleMesh<DX_V::PC>& mesh, int textureSet,
                        bool fullAlpha) override;
  // The mesh drawn with every pass of the effect, changing pixels inside the areas only (bands
  // from top to bottom).
  void DrawWithEffect(const DS_SimpleMesh<DX_V::PT>& mesh, gfx::Effect& effect,
                      const std::vector<UvRect>& areas) override;
  void DrawMeshList(const DS_MeshPart& part) override;
  void DrawSpriteArray(const DS_SpriteArray& array) override;
  // The part's instances are its frame's children.
  void DrawMeshListTwoSided(const DS_TexturedMesh& part) override;
  // What an object needing a copy of the scene reads; the picture between object draws.
  gfx::TexturePtr* SceneTexture() override { return &sceneTexture; }
  const DS_PictureQuad& PictureQuad() const override { return pictureQuad; }
  uint32_t PictureWidth() const override { return pictureQuad.image.width; }
  uint32_t PictureHeight() const override { return pictureQuad.image.height; }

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
  // a copy of the scene gets the part it reads of the scene drawn so far.
  void DrawObjects(const std::vector<CountedRef<DS_ABObj>>& objects);
  // Only where the device's filtered fetches are dear and the picture lands on whole pixels;
  // the brush sheets do the rest.
  gfx::TexturePtr BrushOnPixels(const gfx::TexturePtr& brush,
                                const std::vector<UvRect>& bands) override;
  // Where the device's filtered fetches are dear and the picture lies on whole pixels.
  bool TexelForPixelPays() const override;

  // What the light shows: the bars (left, right, top, bottom) and whether capture targets exist.
  const DS_SimpleMesh<DX_V::TPC>& MarginBar(int i) const { return marginBars[i]; }
  bool HasCaptureTargets() const { return capture.current != nullptr; }

  DS_ImageFileLink picture{5, u"common_res.dll"};

 protected:
  // The DS_2D_Light level that ends the data of every derived light.
  void SerializeLightLevel(doc::Archive& ar);

 private:
  BindingSet pictureBindings;  // after `picture`: the binding leaves the link's list first

 protected:
  DS_PictureQuad pictureQuad;
  DS_SimpleMesh<DX_V::TPC> marginBars[4];  // left, right, top, bottom
  gfx::TexturePtr spriteTextures[5];       // shared textures 54, 55, 56, 57, 61
  gfx::TexturePtr sceneTexture;
  bool stretch = false;
  DS_RenderTargetPair capture;
  int screenWidth = 0;
  int screenHeight = 0;
  // The picture's layout on the screen and the camera of everything drawn in picture pixels.
  DS_PictureLayout layout{pictureQuad, screenWidth, screenHeight, stretch};

  // The context's device; null before OnCreateDevice.
  gfx::Device* Device() const;
  // The scene's own state: its view record, random sequence and shared motions. Only after
  // OnCreateDevice.
  DS_SceneState& Scene() const;
  // The first frame of a picture link as the document resources resolve it; empty when the
  // picture is missing or there is no device yet.
  TextureInfo ImageOf(const DS_ImageFileLink& link) const;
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

  DS_SceneCapture sceneCapture_{capture, layout};
  gfx::BrushSheets brushSheets_;  // what BrushOnPixels hands out
};

// Light colours (red in the low byte) travel as unsigned longs.
void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour);
// A light colour in the device's order (0xAARRGGBB): red and blue change places.
inline uint32_t DeviceColour(uint32_t lightColour) {
  return (lightColour & 0xFF00FF00u) | (lightColour & 0xFFu) << 16 | (lightColour >> 16 & 0xFFu);
}
