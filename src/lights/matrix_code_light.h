#pragma once
// The falling code light: columns of glyphs raining down over the background.
#include "lights/light_2d.h"

class DS_MatrixCodeLight : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(DS_MatrixCodeLight, 1)
  DS_MatrixCodeLight();

  MediaParamT<uint32_t> cellSize{16};  // picture pixels; 0 is used as 1
  MediaParamT<uint32_t> codeDensity{20};
  MediaParamT<uint32_t> flickerCount{50};
  MediaParamT<int32_t> sparkleOn{0};
  MediaParamT<int32_t> backgroundMode{0};  // 0 picture, 1 black with luminance, else nothing
  MediaParamT<int32_t> streamMode{2};      // 0 scroll, 1 in place, else either
  MediaColor codeColour{0};                // red in the low byte
  MediaColor brightColour{0};
  UINTSclaleTo<float> codeFade{0};  // scaled: the alpha of a normal glyph
  DS_ImageFileLink glyphPicture{40, u"common_res.dll"};  // not stored
};
