#pragma once
// Settings shared by every sprite kind (how many sprites, their size and scale range, opacity,
// colour, blending, the image and its overlay, strip animation, flips and the alpha range), and
// the sprite array that draws every kind.
#include <list>
#include <memory>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"
#include "params/bindings.h"
#include "render/abobj.h"
#include "render/sprite.h"
#include "render/sprite_array.h"

class DS_DocResManager;

// The lean (the x of axisY = (lean, 1, 0)) of a sprite swaying by up to swayAngle degrees, at
// phase v radians of its sine: the cotangent of the leaning sprite's angle to the ground, which
// equals tan(sin(v) x swayAngle degrees). Every step is single precision.
float SwayLean(float v, float swayAngle);

class DS_BaseSpriteProp : public DS_ViewObjCtrl {
 public:
  DS_SCENE_LEVEL(DS_BaseSpriteProp, 6)
  DS_BaseSpriteProp();
  DS_BaseSpriteProp(const DS_BaseSpriteProp&) = default;

  // Hands a copy of this to a new sprite array.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // Places a new sprite (and, for some kinds, one coming back); the sprite array calls it once
  // per sprite when the count first covers it.
  virtual void InitSprite(DS_Sprite&) {}
  // Moves a sprite; called once per frame for every sprite, hidden ones included.
  virtual void UpdateSprite(DS_Sprite&) {}
  // alpha moves by its rate for this step and turns back at alphaMin and alphaMax; true when it
  // fell below alphaMin.
  bool StepAlpha(DS_Sprite& s) const;
  // Fading kinds: StepAlpha, and a sprite that has faded out is placed anew (InitSprite) and
  // comes back brightening from alphaMin; then the colour follows.
  void FadeOrRespawn(DS_Sprite& s);
  // A copy of the concrete kind with every setting; the sprite array owns it.
  virtual DS_BaseSpriteProp* Clone() const = 0;

  // Turns version-1 inline frames into image links registered with the document's resources.
  // Run once the whole document is read, so an old document keeps its pictures when it plays
  // and when it is saved at the current version.
  void ConvertLegacy(DS_DocResManager& manager);

  // Alpha byte derived from transparency: 0 % is opaque, 100 % invisible.
  uint8_t opacity() const { return transparency.scaled; }

  MediaParamT<uint32_t> spriteCount{1};
  MediaParamT<uint32_t> spriteSize{0};
  UINTSclaleTo<uint8_t> transparency{0};
  MediaParamT<int32_t> blend{0};      // 0 alpha blending, otherwise additive
  MediaColor spriteColour{0xFFFFFF};  // 0x00BBGGRR
  float alphaSpeed = 0.0f;
  float alphaMin = 0.0f;
  float alphaMax = 1.0f;
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  DS_ImageFileLink image;
  DS_ImageFileLink overlayImage;  // empty name: none
  uint32_t spareCount = 1;
  float spareRate = 0.0f;
  uint32_t stripFrames = 1;
  float stripRate = 0.0f;  // strip frames per second
  bool stripAnimated = false;
  int32_t textureSource = 0;  // 1: multi-frame resource-library loader
  MediaParamT<int32_t> flipVertical{0};
  MediaParamT<int32_t> mirror{0};
  MediaParamT<int32_t> stepOnFrameChange{0};
  // Version-1 documents kept their frames inline; they become image links once the document is
  // read.
  std::vector<float> legacyDurations;
  std::vector<ResRecord> legacyImages;
  ResRecord legacyOverlay;

 protected:
  // The whole sprite level (header and fields) as the kinds read it after their own fields.
  void SerializeSpriteLevel(doc::Archive& ar);
};

// The render object of every sprite kind: moves and writes the sprites each frame and is drawn
// as a sprite array. Owns a private copy of its constructor, whose sprite count is bound to the
// count handler.
class DS_SpriteArrayObj : public DS_ABObj, public DS_SpriteArray {
 public:
  // Takes ownership of the copy, loads its images from the document's resources and makes its
  // sprites on the context's device.
  DS_SpriteArrayObj(const DS_RenderContext& context, DS_BaseSpriteProp* properties);
  ~DS_SpriteArrayObj() override;
  DS_SpriteArrayObj(const DS_SpriteArrayObj&) = delete;
  DS_SpriteArrayObj& operator=(const DS_SpriteArrayObj&) = delete;

  void Render(DS_ABRender& target) override;
  void DrawPlacement(DS_ABRender& target, int arg) override;
  // Advances the properties' clock, moves every sprite and rewrites the first spriteCount quads.
  void Update(float time) override;
  void OnScreenResize() override;
  bool HitTest(const int point[2]) override;
  int32_t BlendSetting() const override;

  // Sprites written and drawn: the count setting, bounded by what one 16-bit indexed mesh holds.
  unsigned DrawnCount() const;

  std::unique_ptr<DS_BaseSpriteProp> properties;
  // Never shrinks: a lower count hides the surplus, a higher one shows it again where it is.
  std::list<DS_Sprite> sprites;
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
