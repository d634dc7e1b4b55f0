#pragma once
// Two further screen effects drawn like the waves: a brightness pulse, blink or flicker, and a
// copy of the picture shifted by a fixed pixel offset.
#include "effects/fx_constructor.h"

class DS_LightFX : public DS_FX_Constructor {
 public:
  DS_SCENE_LEVEL(DS_LightFX, 1)
  DS_LightFX();
  DS_LightFX(const DS_LightFX& o) = default;

  std::unique_ptr<DS_FX_Constructor> Clone() const override;
  // "multiplier" = amount x a factor that pulses, blinks or flickers with the clock.
  void Apply(DS_ABRender& light) override;
  // The brightened pixels are read where they are.
  UvRect SceneReadRect() const override { return painted; }

  UINTSclaleTo<float> amount{40};  // strength; scaled = value / 100
  MediaParamT<int32_t> mode{0};    // 1: blink; 2 and above: flicker; otherwise: pulse
};

class DS_BackgroundCopy : public DS_FX_Constructor {
 public:
  DS_SCENE_LEVEL(DS_BackgroundCopy, 1)
  DS_BackgroundCopy();
  DS_BackgroundCopy(const DS_BackgroundCopy& o) = default;

  std::unique_ptr<DS_FX_Constructor> Clone() const override;
  // "offset" = the pixel offset in picture texture coordinates, plus the whole shifts.
  void Apply(DS_ABRender& light) override;

  // offsetX and offsetY are the shift in picture pixels; the edges are only kept.
  MediaRectangle area;
  MediaParamT<int32_t> shiftY{0};  // non-zero: a whole picture height more
  MediaParamT<int32_t> shiftX{0};  // non-zero: a whole picture width more
};
