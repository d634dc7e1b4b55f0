#pragma once
// The flame light: flames rising from the bottom of the picture and an optional heat haze over
// the finished scene.
#include "lights/light_2d.h"

class DS_FlameLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_FlameLight, 1)
  DS_FlameLight();

  // The heat haze pass: the captured scene distorted by a scrolling map through an effect.
  struct HeatHaze {
    HeatHaze();
    DS_ImageFileLink distortionMap{62, u"common_res.dll"};
    DS_HLSLEffectFile hazeEffect{63, u"common_res.dll"};
    MediaSpeedParam hazeSpeed{50};
    UINTSclaleTo<float> hazeStrength{25};
    UINTSclaleTo<float> hazeScale{88};  // scaled: tiling of the distortion map
  };

  MediaParamT<int32_t> flameOn{1};
  MediaParamT<int32_t> hazeOn{1};  // 1 asks for a scene capture
  MediaParamT<uint32_t> flameBase{0};  // lowers the flames by 0.5 % of the picture per unit
  MediaSpeedParam flameSpeed{50};
  DS_ImageFileLink flameTexture{7, u"common_res.dll"};
  DS_ImageFileLink noiseTexture{8, u"common_res.dll"};
  HeatHaze heatHaze;
};
