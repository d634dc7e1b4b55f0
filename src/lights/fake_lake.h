#pragma once
// The fake lake: the band above a horizon mirrored into the lower part of the picture, wobbling
// through a rotating bump map and tinted with a water colour.
#include "document/guid.h"
#include "lights/light_2d.h"

// A corner of the lake surface: position, bump-map coordinates, reflection coordinates.
struct LakeVertex {
  static constexpr uint32_t kFVF = 0x202;  // XYZ | TEX2
  float x, y, z;
  float bumpU, bumpV;
  float u, v;
};
static_assert(sizeof(LakeVertex) == 28);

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

  // Mirrored band, bump map, tint; the bump map is made afresh when the light is created again.
  void OnCreateDevice(const DS_RenderContext& context) override;
  // States of the bump pass, then the capture targets.
  void OnResetDevice() override;
  // The picture above the horizon, the wobbling mirror below it, then the tint.
  void DrawBackground() override;
  // Turns the bump matrix by the lake's own clock.
  void Update(float time) override;
  // Also takes a new square copy of the picture and lays the lake out again.
  void RebindPicture() override;

  // The lake's share of the picture height, 0 to 0.5.
  float LakeFraction() const;

  MediaSpeedParam lakeSpeed{50};
  UINTSclaleTo<float> bumpTiling{100};
  UINTSclaleTo<float> lakeHeight{25};  // scaled: fraction of the picture height
  UINTSclaleTo<float> bumpFade{100};
  UINTSclaleTo<float> tintOpacity{31};
  UINTSclaleTo<float> tintFade{58};
  MediaParamT<uint32_t> bumpAmplitude{25};
  MediaParamT<uint32_t> bandHeight{7};
  MediaParamT<int32_t> reflectionSize{1};  // the reflection is 128 << value pixels square
  MediaColor tintColour{0x408000};         // red in the low byte
  BumpMapRef bumpMapRef;

  gfx::TexturePtr reflectionTexture;   // the picture resampled to a square
  DS_SimpleMesh<DX_V::PC> tintQuad;    // over the lake, fading towards the horizon
  DS_SimpleMesh<DX_V::PC> bandQuad;    // a soft band above the horizon
  DS_SimpleMesh<LakeVertex> lakeMesh;  // two triangles below the horizon
  DS_SimpleMesh<DX_V::PT> skyQuad;     // the picture above the horizon
  gfx::TexturePtr bumpMap;             // du, dv per texel
  float bumpMatrix[4] = {0, 0, 0, 0};  // m00, m01, m10, m11

 private:
  // Positions, coordinates and colours of the lake's meshes from the picture size and settings.
  void LayOutLake();
  // A bump map from shared texture 2 under the document's brush of bumpMapRef; without that
  // texture the brush stays as it was.
  void RegenerateBumpMap();

  bool createdBefore_ = false;
};

// The bump map the lake makes from a height picture: its red channel, faded towards grey 0x80
// from the top (no change) to the bottom (`fade`), as slopes (du, dv) scaled by `amplitude`.
// Null when the source is empty.
gfx::TexturePtr MakeLakeBumpMap(gfx::Device& device, const gfx::TexturePtr& heights, float fade,
                                float amplitude);
