#pragma once
// Effects: our own file format standing in for compiled D3DX effects. A JSON document names the
// parameters, the samplers that read texture parameters, and techniques made of passes; a pass
// holds render states and GLSL for the pixel stage (and optionally the vertex stage, otherwise
// fixed-function vertex processing is used):
//
//   { "format": "sceneporter-effect", "version": 1,
//     "parameters": [ {"name": "Background", "type": "texture"},
//                     {"name": "time", "type": "float"},
//                     {"name": "Offset", "type": "float", "count": 2} ],
//     "samplers": [ {"name": "BackGroundSampler", "texture": "Background",
//                    "minFilter": "linear", "magFilter": "linear", "addressU": "clamp"} ],
//     "techniques": [ {"name": "Main", "passes": [
//        {"states": {"AlphaBlendEnable": true, "SrcBlend": "SrcAlpha", "DestBlend": "InvSrcAlpha"},
//         "pixelShader": "void ps_main() { oC0 = texture(BackGroundSampler, iT0.xy); }"} ]} ] }
//
// Parameter types: texture, float, float2, float3, float4, float4x4; "count" makes an array.
// Shader text sees every non-texture parameter as a uniform of its name and every sampler as a
// sampler2D of its name; sampler i is bound to texture stage i. A float4x4 set from a
// math::Matrix keeps the row-vector convention: in GLSL `m * v` is the product v x m.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math/d3dx_math.h"

namespace gfx {

class Effect {
 public:
  // Null, plus one line on standard error, for anything that is not a valid effect whose
  // shaders compile.
  static std::shared_ptr<Effect> Create(Device& device, const uint8_t* data, size_t size);
  ~Effect();

  // Setters answer false for an unknown name or a parameter of another kind.
  bool SetTexture(const std::string& name, TexturePtr texture);
  bool SetFloat(const std::string& name, float value);
  bool SetFloatArray(const std::string& name, const float* values, uint32_t count);
  bool SetVector(const std::string& name, const math::Vec4& value);
  bool SetMatrix(const std::string& name, const math::Matrix& value);
  bool SetTechnique(const std::string& name);
  const std::string& CurrentTechnique() const;

  // Whether every sampler reading a texture parameter filters it linearly (magnified) with
  // clamped edges; false when none reads it.
  bool ReadsLinearClamped(const std::string& texture) const;
  // The samplers reading `texture` filter it with point sampling in every pass from now on (or
  // as the file says again): for a texture made to be read one texel per pixel.
  bool SetPointSampled(const std::string& texture, bool point);

  // Saves the states the technique changes and answers its number of passes.
  uint32_t Begin();
  bool BeginPass(uint32_t pass);
  // Sends parameter changes made inside a pass to the device.
  void CommitChanges();
  void EndPass();
  // Restores what Begin saved.
  void End();

  // Nothing of an effect lives in memory that a lost device discards (programs and samplers
  // survive a reset here), so these only keep the protocol the scene follows.
  void OnLostDevice() {}
  void OnResetDevice() {}

 private:
  struct Impl;
  explicit Effect(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
using EffectPtr = std::shared_ptr<Effect>;

}  // namespace gfx
