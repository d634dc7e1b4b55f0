#pragma once
// Settings shared by every sprite kind: how many sprites, their size and scale range, opacity,
// colour, blending, the image and its overlay, strip animation, flips and the alpha range.
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"

class DS_DocResManager;
struct DS_Sprite;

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
  // Fading kinds: alpha moves by its rate each step and turns at the range's ends; a sprite
  // that has faded out is placed anew (InitSprite) and comes back brightening from alphaMin.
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
