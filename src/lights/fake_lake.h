#pragma once
// The fake lake: the band above a horizon mirrored into the lower part of the picture, wobbling
// through a rotating bump map and tinted with a water colour.
#include "document/guid.h"
#include "lights/light_2d.h"

class FakeLake2D : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(FakeLake2D, 2)
  FakeLake2D();

  // The document resource holding the bump map.
  struct BumpMapRef {
    Guid guid = Guid::Create();
    ds_string moduleName;
    bool flag = true;
  };

  MediaSpeedParam lakeSpeed{50};
  UINTSclaleTo<float> bumpTiling{100};
  UINTSclaleTo<float> lakeHeight{25};  // scaled: fraction of the picture height
  UINTSclaleTo<float> bumpFade{100};
  UINTSclaleTo<float> tintOpacity{31};
  UINTSclaleTo<float> tintFade{58};
  MediaParamT<uint32_t> bumpAmplitude{25};
  MediaParamT<uint32_t> bandHeight{7};
  MediaParamT<int32_t> reflectionSize{1};   // the reflection is 128 << value pixels square
  MediaColor tintColour{0x408000};          // red in the low byte
  BumpMapRef bumpMapRef;
};
