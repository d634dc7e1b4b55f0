#pragma once
// Waves: the picture moved in a travelling sine wave inside the brush.
#include "effects/fx_constructor.h"
#include "params/bindings.h"
#include "platform/math/d3dx_math.h"

class DS_WavesFX : public DS_FX_Constructor {
 public:
  DS_SCENE_LEVEL(DS_WavesFX, 1)
  DS_WavesFX();
  DS_WavesFX(const DS_WavesFX& o);

  std::unique_ptr<DS_FX_Constructor> Clone() const override;
  void Apply(DS_ABRender& light) override;
  // The brush's area and as far as the wave moves the picture.
  UvRect SceneReadRect() const override;
  // Waves moving the picture up and down only filter between two rows of the copy.
  const char* TexelForPixelTechnique() const override;
  // Recomputes direction and displacement from angle and flip.
  void UpdateDirection();

  UINTSclaleTo<float> amplitude{50};   // scaled: wave height in texture coordinates
  UINTSclaleTo<float> wavelength{50};  // scaled: the shader's frequency is its inverse
  MediaParamT<uint32_t> angle{0};      // direction of travel in degrees
  MediaParamT<int32_t> flip{0};        // 0: the picture moves across the travel, else along it
  math::Vec2 direction;                // unit vector of travel
  math::Vec2 displacement;             // unit vector along which the picture is moved

 private:
  void BindDirection();
  BindingSet bindings;
};
