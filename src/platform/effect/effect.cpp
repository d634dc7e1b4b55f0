/*
 * Turns a parsed effect file into compiled programs and drives a Device through one use of it:
 * Create reads and compiles, setters change parameter values, textures and filter overrides held
 * in Impl, and Begin, BeginPass, CommitChanges, EndPass and End run in that order. BeginPass
 * applies the pass's render and sampler states, binds its programs and uploads every parameter,
 * while CommitChanges uploads again into the active pass. End puts back the states, sampler
 * settings and textures that Begin read and unbinds both programs. Every per-parameter vector in
 * Impl shares its index with file.parameters.
 */
#include "platform/effect/effect.h"

#include <algorithm>
#include <array>

#include "platform/effect/effect_file.h"
#include "platform/gfx/gl_context.h"

namespace gfx {
namespace {

// The compiled programs of one pass; vs stays null when the pass has no vertex shader text.
struct Programs {
  ProgramPtr vs, ps;
};

}  // namespace

struct Effect::Impl {
  Device* device = nullptr;
  EffectFile file;
  // Indexed like file.parameters; an entry never set stays an empty TexturePtr and is still passed
  // to the device by Upload.
  std::vector<TexturePtr> textures;           // per parameter; set for texture parameters
  std::vector<bool> pointSampled;             // per parameter: its samplers' filters overridden
  // Filled by Compile in the same order as file.techniques and their passes, so [technique][pass]
  // addresses both alike.
  std::vector<std::vector<Programs>> passes;  // per technique, per pass
  size_t technique = 0;
  // -1 outside a pass; CommitChanges uploads only while this holds a pass index.
  int activePass = -1;
  bool begun = false;

  // What Begin saved.
  std::vector<std::pair<RenderState, uint32_t>> savedStates;
  // One entry per sampler, so entry i holds what Begin read from texture stage i.
  std::vector<std::array<uint32_t, size_t(SamplerState::Count)>> savedSamplers;
  std::vector<TexturePtr> savedTextures;

  EffectParameter* Find(const std::string& name) {
    for (auto& p : file.parameters)
      if (p.name == name) return &p;
    return nullptr;
  }
  const EffectParameter* Find(const std::string& name) const {
    // The reader rejects duplicate names, so the first match is the only one.
    return const_cast<Impl*>(this)->Find(name);
  }

  const std::vector<EffectPass>& Passes() const { return file.techniques[technique].passes; }

  // Sends every non-texture parameter's current values to each program present, then binds the
  // texture of sampler i to stage i, matching the stage numbering of the interface the programs
  // were compiled against.
  void Upload(const Programs& pass) {
    for (const ProgramPtr& prog : {pass.vs, pass.ps}) {
      if (!prog) continue;
      for (const EffectParameter& p : file.parameters)
        if (!p.texture) prog->SetUniform(p.name, p.values.data(), int(p.values.size()));
    }
    for (size_t i = 0; i < file.samplers.size(); ++i)
      device->SetTexture(int(i), textures[file.samplers[i].parameter]);
  }

  // Empty on success, else what is wrong.
  std::string Compile() {
    const ProgramInterface iface = file.Interface();
    for (const EffectTechnique& tech : file.techniques) {
      std::vector<Programs>& compiled = passes.emplace_back();
      for (const EffectPass& pass : tech.passes) {
        Programs p;
        // Empty text leaves vs null, which BeginPass binds as no vertex shader.
        if (!pass.vertexShader.empty()) {
          p.vs = device->CreateVertexShader(pass.vertexShader, iface);
          if (!p.vs) return "vertex shader of " + tech.name + " does not compile";
        }
        p.ps = device->CreatePixelShader(pass.pixelShader, iface);
        if (!p.ps) return "pixel shader of " + tech.name + " does not compile";
        compiled.push_back(std::move(p));
      }
    }
    return {};
  }
};

Effect::Effect(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Effect::~Effect() = default;

// textures and pointSampled are sized only after a successful read, so their indices match
// file.parameters; any read or compile error is reported once and yields null.
std::shared_ptr<Effect> Effect::Create(Device& device, const uint8_t* data, size_t size) {
  auto impl = std::make_unique<Impl>();
  impl->device = &device;
  std::string error = ReadEffectFile(data, size, &impl->file);
  if (error.empty()) {
    impl->textures.resize(impl->file.parameters.size());
    impl->pointSampled.resize(impl->file.parameters.size());
    error = impl->Compile();
  }
  if (!error.empty()) {
    ReportOnce("effect not loaded", error.c_str());
    return nullptr;
  }
  return std::shared_ptr<Effect>(new Effect(std::move(impl)));
}

bool Effect::SetTexture(const std::string& name, TexturePtr texture) {
  EffectParameter* p = impl_->Find(name);
  if (!p || !p->texture) return false;
  // Find returns a pointer into file.parameters, so the difference from data() is the parameter's
  // index.
  impl_->textures[size_t(p - impl_->file.parameters.data())] = std::move(texture);
  return true;
}

// Example: two samplers read the texture, one linear and clamped on U and V, the other wrapping on
// U; the second fails the test and the answer is false. MinFilter and MipFilter are not looked at.
bool Effect::ReadsLinearClamped(const std::string& name) const {
  const EffectParameter* p = impl_->Find(name);
  if (!p || !p->texture) return false;
  const size_t index = size_t(p - impl_->file.parameters.data());
  bool any = false;
  for (const EffectSampler& s : impl_->file.samplers) {
    if (s.parameter != index) continue;
    auto is = [&](SamplerState state, auto value) {
      return s.states[size_t(state)] == uint32_t(value);
    };
    if (!is(SamplerState::MagFilter, TexFilter::Linear) ||
        !is(SamplerState::AddressU, TexAddress::Clamp) ||
        !is(SamplerState::AddressV, TexAddress::Clamp))
      return false;
    any = true;
  }
  return any;
}

bool Effect::SetPointSampled(const std::string& name, bool point) {
  const EffectParameter* p = impl_->Find(name);
  if (!p || !p->texture) return false;
  impl_->pointSampled[size_t(p - impl_->file.parameters.data())] = point;
  return true;
}

bool Effect::SetFloatArray(const std::string& name, const float* values, uint32_t count) {
  EffectParameter* p = impl_->Find(name);
  if (!p || p->texture) return false;
  // Extra values are dropped and missing ones leave the rest unchanged: SetVector on a float3
  // copies 3 of its 4 floats, SetFloat on a float4 changes only the first.
  size_t n = std::min<size_t>(count, p->values.size());
  std::copy(values, values + n, p->values.begin());
  return true;
}

bool Effect::SetFloat(const std::string& name, float value) {
  return SetFloatArray(name, &value, 1);
}

bool Effect::SetVector(const std::string& name, const math::Vec4& v) {
  const float f[4] = {v.x, v.y, v.z, v.w};
  return SetFloatArray(name, f, 4);
}

bool Effect::SetMatrix(const std::string& name, const math::Matrix& m) {
  EffectParameter* p = impl_->Find(name);
  // Only Mat4 parameters pass; for an array of matrices the 16 floats land in the first element.
  if (!p || p->type != ProgramUniform::Type::Mat4) return false;
  return SetFloatArray(name, m.data(), 16);
}

// Picks the first technique of that name; an unknown name keeps the current one.
bool Effect::SetTechnique(const std::string& name) {
  for (size_t i = 0; i < impl_->file.techniques.size(); ++i)
    if (impl_->file.techniques[i].name == name) {
      impl_->technique = i;
      return true;
    }
  return false;
}

const std::string& Effect::CurrentTechnique() const {
  return impl_->file.techniques[impl_->technique].name;
}

// Both the render states every pass of the current technique sets and all settings and textures of
// each sampler stage are read before any pass runs, so a state set by several passes is saved once
// per pass, each time with its value from before Begin.
uint32_t Effect::Begin() {
  Impl& m = *impl_;
  Device& d = *m.device;
  m.savedStates.clear();
  for (const EffectPass& p : m.Passes())
    for (auto [state, v] : p.states) m.savedStates.emplace_back(state, d.GetRenderState(state));
  m.savedSamplers.clear();
  m.savedTextures.clear();
  for (size_t i = 0; i < m.file.samplers.size(); ++i) {
    std::array<uint32_t, size_t(SamplerState::Count)> s{};
    for (size_t k = 0; k < s.size(); ++k) s[k] = d.GetSamplerState(int(i), SamplerState(k));
    m.savedSamplers.push_back(s);
    m.savedTextures.push_back(d.GetTexture(int(i)));
  }
  m.begun = true;
  return uint32_t(m.Passes().size());
}

bool Effect::BeginPass(uint32_t index) {
  Impl& m = *impl_;
  if (!m.begun || index >= m.Passes().size()) return false;
  Device& d = *m.device;
  const Programs& programs = m.passes[m.technique][index];
  m.activePass = int(index);
  // Pass states go in file order; the sampler settings follow, so the point override below is
  // applied after the file's filters and wins.
  for (auto [state, v] : m.Passes()[index].states) d.SetRenderState(state, v);
  for (size_t i = 0; i < m.file.samplers.size(); ++i) {
    const EffectSampler& s = m.file.samplers[i];
    for (size_t k = 0; k < size_t(SamplerState::Count); ++k)
      d.SetSamplerState(int(i), SamplerState(k), s.states[k]);
    if (m.pointSampled[s.parameter]) {
      d.SetSamplerState(int(i), SamplerState::MinFilter, uint32_t(TexFilter::Point));
      d.SetSamplerState(int(i), SamplerState::MagFilter, uint32_t(TexFilter::Point));
    }
  }
  d.SetVertexShader(programs.vs);
  d.SetPixelShader(programs.ps);
  m.Upload(programs);
  return true;
}

void Effect::CommitChanges() {
  Impl& m = *impl_;
  // Reuses the programs of the pass BeginPass bound; after EndPass nothing is sent.
  if (m.activePass >= 0) m.Upload(m.passes[m.technique][size_t(m.activePass)]);
}

void Effect::EndPass() { impl_->activePass = -1; }

void Effect::End() {
  Impl& m = *impl_;
  if (!m.begun) return;
  Device& d = *m.device;
  // Walks the saved entries backwards; entries of the same state all hold the pre-Begin value, so
  // the device ends with that value.
  for (auto it = m.savedStates.rbegin(); it != m.savedStates.rend(); ++it)
    d.SetRenderState(it->first, it->second);
  for (size_t i = 0; i < m.savedSamplers.size(); ++i) {
    for (size_t k = 0; k < m.savedSamplers[i].size(); ++k)
      d.SetSamplerState(int(i), SamplerState(k), m.savedSamplers[i][k]);
    d.SetTexture(int(i), m.savedTextures[i]);
  }
  // The scene draws with fixed-function processing outside effects.
  d.SetVertexShader(nullptr);
  d.SetPixelShader(nullptr);
  m.begun = false;
  m.activePass = -1;
}

}  // namespace gfx
