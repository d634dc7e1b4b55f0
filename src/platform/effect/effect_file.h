#pragma once
// Reading our effect file format (see effect.h) into its parts, with no device involved: the
// parameters with their defaults, the samplers, and the techniques' passes with their states and
// GLSL text. gfx::Effect compiles the programs from what this gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

// Budgets of one effect file, so that a document's effect costs little however it is written.
constexpr size_t kMaxEffectBytes = 1u << 20;
constexpr size_t kMaxEffectParameters = 64;
constexpr int kMaxEffectArray = 64;
constexpr size_t kMaxEffectTechniques = 16;
constexpr size_t kMaxEffectPasses = 8;  // per technique

struct EffectParameter {
  std::string name;
  bool texture = false;
  ProgramUniform::Type type = ProgramUniform::Type::Float;
  int count = 1;
  std::vector<float> values;  // the current value, starting from the default
};

struct EffectSampler {
  std::string name;
  size_t parameter = 0;  // the texture parameter it reads
  uint32_t states[size_t(SamplerState::Count)] = {
      uint32_t(TexAddress::Wrap), uint32_t(TexAddress::Wrap), uint32_t(TexFilter::Point),
      uint32_t(TexFilter::Point), uint32_t(TexFilter::None)};
};

struct EffectPass {
  std::vector<std::pair<RenderState, uint32_t>> states;
  std::string vertexShader;  // empty: fixed-function vertex processing
  std::string pixelShader;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPass> passes;
};

struct EffectFile {
  std::vector<EffectParameter> parameters;
  std::vector<EffectSampler> samplers;
  std::vector<EffectTechnique> techniques;

  // What the programs of every pass see: the non-texture parameters and the samplers.
  ProgramInterface Interface() const;
};

// Empty when `out` holds the file, else what is wrong with it (and `out` is empty).
std::string ReadEffectFile(const uint8_t* data, size_t size, EffectFile* out);

}  // namespace gfx
