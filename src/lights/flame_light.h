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

    DS_SimpleMesh<DX_V::PT> quad;  // covers the picture
    gfx::TexturePtr distortion;
    gfx::EffectPtr effect;
    float aspect = 1.0f;  // picture height / width
  };

  // Flame textures, the haze's map and effect, the flame shaders.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // States and shader constants of the flames, then the capture targets.
  void OnResetDevice() override;
  // The captured scene through the haze, then the margin bars.
  void DrawFinal() override;
  // The picture, then the flames over it.
  void DrawBackground() override;
  // Moves the noise layers and the haze on by their clocks.
  void Update(float time) override;
  // The haze asks for the scene drawn so far.
  bool NeedsSceneCapture() const override { return HazeShown(); }
  // Also lays the flames and the haze out on the new picture.
  void RebindPicture() override;

  MediaParamT<int32_t> flameOn{1};
  MediaParamT<int32_t> hazeOn{1};      // 1 asks for a scene capture
  MediaParamT<uint32_t> flameBase{0};  // lowers the flames by 0.5 % of the picture per unit
  MediaSpeedParam flameSpeed{50};
  DS_ImageFileLink flameTexture{7, u"common_res.dll"};
  DS_ImageFileLink noiseTexture{8, u"common_res.dll"};
  HeatHaze heatHaze;

  DS_SimpleMesh<DX_V::PT> flameQuad;
  gfx::TexturePtr flame;
  gfx::TexturePtr noise;
  gfx::VertexDeclarationPtr flameDeclaration;
  gfx::ProgramPtr flameVertexShader;
  gfx::ProgramPtr flamePixelShader;

  // Where in the flame quad's coordinates (u 0..1, v 0..0.95) a flame can show: the flame
  // picture's visible texels widened by the farthest the noise can move a look-up. Only this part
  // of the quad is drawn; everywhere else the look-ups find nothing to show.
  struct FlameReach {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool Empty() const { return !(u0 < u1 && v0 < v1); }
  };
  static FlameReach ReachOf(const gfx::TexturePtr& flame, const gfx::TexturePtr& noise);
  FlameReach flameReach;

 private:
  bool HazeShown() const { return hazeOn.value != 0 && heatHaze.effect; }
  // Layer speeds and tiling, the flame clock, the layer weights.
  void SetShaderConstants(gfx::Device& d) const;
};
