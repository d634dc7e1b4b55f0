#pragma once
// The water ring light: the background seen through a rippling water surface on which drops
// fall at a set rate.
#include "lights/light_2d.h"

class DS_WaterRingLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_WaterRingLight, 2)
  DS_WaterRingLight();

  MediaParamT<int32_t> waterMode{0};  // 1: the whole slide is drawn through the water
  MediaParamT<uint32_t> waterSpeed{0};
  MediaParamT<uint32_t> rowDensity{0};     // extra grid rows, percent
  MediaParamT<uint32_t> columnDensity{0};  // extra grid columns, percent
  MediaParamT<uint32_t> dropStrength{50};
  MediaParamT<uint32_t> persistence{50};
  MediaParamT<uint32_t> refractionDepth{20};
  UINTSclaleTo<float> dropsPerMinute{30};  // scaled: drops per second
  UINTSclaleTo<float> highlight{90};       // scaled: specular grey level
  UINTSclaleTo<float> highlightPower{50};  // scaled: specular power
};
