// Any bytes given to the effect file reader either read to a consistent effect (every sampler
// reads a texture parameter, every technique has passes with pixel programs, every parameter
// holds the values its type and count say) or to none with a reason.
#include <cstdlib>

#include "platform/effect/effect_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::EffectFile file;
  const std::string error = gfx::ReadEffectFile(data, size, &file);
  if (!error.empty()) {
    if (!file.techniques.empty() || !file.parameters.empty()) std::abort();
    return 0;
  }
  if (file.techniques.empty()) std::abort();
  for (const gfx::EffectSampler& s : file.samplers)
    if (s.parameter >= file.parameters.size() || !file.parameters[s.parameter].texture)
      std::abort();
  for (const gfx::EffectTechnique& t : file.techniques) {
    if (t.passes.empty()) std::abort();
    for (const gfx::EffectPass& p : t.passes)
      if (p.pixelShader.empty()) std::abort();
  }
  for (const gfx::EffectParameter& p : file.parameters) {
    const size_t each = p.type == gfx::ProgramUniform::Type::Mat4 ? 16 : size_t(p.type) + 1;
    if (!p.texture && p.values.size() != size_t(p.count) * each) std::abort();
  }
  return 0;
}
