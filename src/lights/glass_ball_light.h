#pragma once
// The glass ball light: the captured slide refracted inside a ball standing on a backdrop, with
// highlight, rim and shadow pictures.
#include "lights/light_2d.h"

class DS_GlassBallLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_GlassBallLight, 1)
  DS_GlassBallLight();

  DS_ImageFileLink highlightPicture{58, u"common_res.dll"};
  DS_ImageFileLink rimPicture{59, u"common_res.dll"};
  DS_ImageFileLink shadowPicture{60, u"common_res.dll"};
  DS_ImageFileLink backdropPicture{5, u"common_res.dll"};  // backdrop mode 1
  UINTSclaleTo<float> ballSpeed{0};
  MediaParamTB<DS_Point> ballPosition{};  // offset from the centre, reference pixels
  MediaParamT<uint32_t> ballSize{100};    // percent
  MediaParamT<uint32_t> ballZoom{0};
  MediaParamT<int32_t> ballOff{0};  // non-zero: behave as the plain light; not stored
  MediaParamT<int32_t> highlightOn{1};
  MediaParamT<int32_t> rimOn{1};
  MediaParamT<int32_t> shadowOn{0};
  MediaParamT<int32_t> backdropMode{0};  // 1: backdropPicture fitted; else the gradient
  MediaParamT<int32_t> ballMotion{3};    // 0 still, 1 scroll left, 2 scroll right, 3 sway
  MediaColor topColour{0};               // gradient colours, red in the low byte
  MediaColor bottomColour{0};
};
