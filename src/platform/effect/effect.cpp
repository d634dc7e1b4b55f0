#include "platform/effect/effect.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "platform/gfx/gl_context.h"

namespace gfx {
namespace {

using nlohmann::json;

struct Parameter {
  std::string name;
  bool texture = false;
  ProgramUniform::Type type = ProgramUniform::Type::Float;
  int count = 1;
  std::vector<float> values;
  TexturePtr tex;
  size_t Floats() const {
    return size_t(count) * (type == ProgramUniform::Type::Mat4 ? 16 : size_t(type) + 1);
  }
};

struct Sampler {
  std::string name;
  size_t parameter = 0;
  uint32_t states[size_t(SamplerState::Count)] = {uint32_t(TexAddress::Wrap), uint32_t(TexAddress::Wrap),
                                                  uint32_t(TexFilter::Point), uint32_t(TexFilter::Point),
                                                  uint32_t(TexFilter::None)};
};

struct Pass {
  std::vector<std::pair<RenderState, uint32_t>> states;
  ProgramPtr vs, ps;
};

struct Technique {
  std::string name;
  std::vector<Pass> passes;
};

bool IsIdentifier(const std::string& s) {
  if (s.empty() || s.size() > 64 || s.rfind("gl_", 0) == 0) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::optional<RenderState> StateByName(const std::string& n) {
  static const std::map<std::string, RenderState> names = {
      {"ZEnable", RenderState::ZEnable},
      {"ZWriteEnable", RenderState::ZWriteEnable},
      {"ZFunc", RenderState::ZFunc},
      {"Lighting", RenderState::Lighting},
      {"SpecularEnable", RenderState::SpecularEnable},
      {"ShadeMode", RenderState::ShadeMode},
      {"CullMode", RenderState::CullMode},
      {"AlphaBlendEnable", RenderState::AlphaBlendEnable},
      {"SrcBlend", RenderState::SrcBlend},
      {"DestBlend", RenderState::DestBlend},
      {"ColorWriteEnable", RenderState::ColorWriteEnable},
      {"TextureFactor", RenderState::TextureFactor},
  };
  auto it = names.find(n);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> EnumValue(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1u : 0u;
  if (v.is_number_unsigned() || v.is_number_integer()) return v.get<uint32_t>();
  if (!v.is_string()) return std::nullopt;
  static const std::map<std::string, uint32_t> names = {
      {"Zero", uint32_t(Blend::Zero)},           {"One", uint32_t(Blend::One)},
      {"SrcColor", uint32_t(Blend::SrcColor)},   {"InvSrcColor", uint32_t(Blend::InvSrcColor)},
      {"SrcAlpha", uint32_t(Blend::SrcAlpha)},   {"InvSrcAlpha", uint32_t(Blend::InvSrcAlpha)},
      {"DestAlpha", uint32_t(Blend::DestAlpha)}, {"InvDestAlpha", uint32_t(Blend::InvDestAlpha)},
      {"DestColor", uint32_t(Blend::DestColor)}, {"InvDestColor", uint32_t(Blend::InvDestColor)},
      {"None", uint32_t(Cull::None)},            {"CW", uint32_t(Cull::CW)},
      {"CCW", uint32_t(Cull::CCW)},              {"Never", uint32_t(Cmp::Never)},
      {"Less", uint32_t(Cmp::Less)},             {"Equal", uint32_t(Cmp::Equal)},
      {"LessEqual", uint32_t(Cmp::LessEqual)},   {"Greater", uint32_t(Cmp::Greater)},
      {"NotEqual", uint32_t(Cmp::NotEqual)},     {"GreaterEqual", uint32_t(Cmp::GreaterEqual)},
      {"Always", uint32_t(Cmp::Always)},         {"Flat", uint32_t(Shade::Flat)},
      {"Gouraud", uint32_t(Shade::Gouraud)},
  };
  auto it = names.find(v.get<std::string>());
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> SamplerValue(const std::string& key, const json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string s = v.get<std::string>();
  if (key == "addressU" || key == "addressV") {
    if (s == "wrap") return uint32_t(TexAddress::Wrap);
    if (s == "mirror") return uint32_t(TexAddress::Mirror);
    if (s == "clamp") return uint32_t(TexAddress::Clamp);
    if (s == "border") return uint32_t(TexAddress::Border);
    return std::nullopt;
  }
  if (s == "none") return uint32_t(TexFilter::None);
  if (s == "point") return uint32_t(TexFilter::Point);
  if (s == "linear") return uint32_t(TexFilter::Linear);
  return std::nullopt;
}

}  // namespace

struct Effect::Impl {
  Device* device = nullptr;
  std::vector<Parameter> params;
  std::vector<Sampler> samplers;
  std::vector<Technique> techniques;
  size_t technique = 0;
  int activePass = -1;
  bool begun = false;

  // What Begin saved.
  std::vector<std::pair<RenderState, uint32_t>> savedStates;
  std::vector<std::array<uint32_t, size_t(SamplerState::Count)>> savedSamplers;
  std::vector<TexturePtr> savedTextures;

  Parameter* Find(const std::string& name) {
    for (auto& p : params)
      if (p.name == name) return &p;
    return nullptr;
  }

  void Upload(const Pass& pass) {
    for (const ProgramPtr& prog : {pass.vs, pass.ps}) {
      if (!prog) continue;
      for (const Parameter& p : params)
        if (!p.texture) prog->SetUniform(p.name, p.values.data(), int(p.values.size()));
    }
    for (size_t i = 0; i < samplers.size(); ++i) device->SetTexture(int(i), params[samplers[i].parameter].tex);
  }

  // Empty on success, else what is wrong.
  std::string Parse(const json& doc);
};

std::string Effect::Impl::Parse(const json& doc) {
  if (!doc.is_object() || doc.value("format", "") != "sceneporter-effect" ||
      !doc.contains("techniques"))
    return "not an effect document";
  const json parameters = doc.value("parameters", json::array());
  for (const json& p : parameters) {
    Parameter param;
    param.name = p.value("name", "");
    if (!IsIdentifier(param.name) || Find(param.name)) return "bad parameter name " + param.name;
    std::string type = p.value("type", "");
    static const std::map<std::string, ProgramUniform::Type> types = {
        {"float", ProgramUniform::Type::Float}, {"float2", ProgramUniform::Type::Vec2},
        {"float3", ProgramUniform::Type::Vec3}, {"float4", ProgramUniform::Type::Vec4},
        {"float4x4", ProgramUniform::Type::Mat4}};
    if (type == "texture") {
      param.texture = true;
    } else {
      auto it = types.find(type);
      if (it == types.end()) return "unknown type of " + param.name;
      param.type = it->second;
      param.count = p.value("count", 1);
      if (param.count < 1 || param.count > 64) return "bad count of " + param.name;
      param.values.assign(param.Floats(), 0.0f);
      if (param.type == ProgramUniform::Type::Mat4)
        for (int m = 0; m < param.count; ++m)
          std::memcpy(&param.values[size_t(m) * 16], math::Identity().data(), 64);
      if (p.contains("default")) {
        const json& d = p["default"];
        if (!d.is_array() || d.size() > param.values.size()) return "bad default of " + param.name;
        for (size_t i = 0; i < d.size(); ++i) {
          if (!d[i].is_number()) return "bad default of " + param.name;
          param.values[i] = d[i].get<float>();
        }
      }
    }
    params.push_back(std::move(param));
  }
  const json samplerList = doc.value("samplers", json::array());
  for (const json& s : samplerList) {
    Sampler sampler;
    sampler.name = s.value("name", "");
    if (!IsIdentifier(sampler.name) || Find(sampler.name) || samplers.size() >= kMaxStages)
      return "bad sampler " + sampler.name;
    const Parameter* tex = Find(s.value("texture", ""));
    if (!tex || !tex->texture) return "sampler " + sampler.name + " reads no texture parameter";
    sampler.parameter = size_t(tex - params.data());
    const std::pair<const char*, SamplerState> keys[] = {
        {"addressU", SamplerState::AddressU}, {"addressV", SamplerState::AddressV},
        {"magFilter", SamplerState::MagFilter}, {"minFilter", SamplerState::MinFilter},
        {"mipFilter", SamplerState::MipFilter}};
    for (auto [key, state] : keys) {
      if (!s.contains(key)) continue;
      auto v = SamplerValue(key, s[key]);
      if (!v) return std::string("bad ") + key + " of sampler " + sampler.name;
      sampler.states[size_t(state)] = *v;
    }
    samplers.push_back(std::move(sampler));
  }

  ProgramInterface iface;
  for (const Parameter& p : params)
    if (!p.texture) iface.uniforms.push_back({p.name, p.type, p.count});
  for (const Sampler& s : samplers) iface.samplers.push_back(s.name);

  const json& techs = doc["techniques"];
  if (!techs.is_array() || techs.empty()) return "no techniques";
  for (const json& t : techs) {
    Technique tech;
    tech.name = t.value("name", "");
    if (tech.name.empty() || !t.contains("passes") || !t["passes"].is_array() || t["passes"].empty())
      return "technique without name or passes";
    for (const json& p : t["passes"]) {
      Pass pass;
      const json states = p.value("states", json::object());
      for (const auto& [key, value] : states.items()) {
        auto state = StateByName(key);
        auto v = EnumValue(value);
        if (!state || !v) return "bad state " + key + " in " + tech.name;
        pass.states.emplace_back(*state, *v);
      }
      if (p.contains("vertexShader")) {
        pass.vs = device->CreateVertexShader(p["vertexShader"].get<std::string>(), iface);
        if (!pass.vs) return "vertex shader of " + tech.name + " does not compile";
      }
      if (!p.contains("pixelShader")) return "pass without pixel shader in " + tech.name;
      pass.ps = device->CreatePixelShader(p["pixelShader"].get<std::string>(), iface);
      if (!pass.ps) return "pixel shader of " + tech.name + " does not compile";
      tech.passes.push_back(std::move(pass));
    }
    techniques.push_back(std::move(tech));
  }
  return {};
}

Effect::Effect(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Effect::~Effect() = default;

std::shared_ptr<Effect> Effect::Create(Device& device, const uint8_t* data, size_t size) {
  if (!data || size == 0) {
    ReportOnce("effect: no data");
    return nullptr;
  }
  json doc = json::parse(data, data + size, nullptr, false);
  auto impl = std::make_unique<Impl>();
  impl->device = &device;
  std::string error = "not JSON";
  if (!doc.is_discarded()) {
    try {
      error = impl->Parse(doc);
    } catch (const json::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    ReportOnce("effect not loaded", error.c_str());
    return nullptr;
  }
  return std::shared_ptr<Effect>(new Effect(std::move(impl)));
}

bool Effect::SetTexture(const std::string& name, TexturePtr texture) {
  Parameter* p = impl_->Find(name);
  if (!p || !p->texture) return false;
  p->tex = std::move(texture);
  return true;
}

bool Effect::SetFloatArray(const std::string& name, const float* values, uint32_t count) {
  Parameter* p = impl_->Find(name);
  if (!p || p->texture) return false;
  size_t n = std::min<size_t>(count, p->values.size());
  std::copy(values, values + n, p->values.begin());
  return true;
}

bool Effect::SetFloat(const std::string& name, float value) { return SetFloatArray(name, &value, 1); }

bool Effect::SetVector(const std::string& name, const math::Vec4& v) {
  const float f[4] = {v.x, v.y, v.z, v.w};
  return SetFloatArray(name, f, 4);
}

bool Effect::SetMatrix(const std::string& name, const math::Matrix& m) {
  Parameter* p = impl_->Find(name);
  if (!p || p->type != ProgramUniform::Type::Mat4) return false;
  return SetFloatArray(name, m.data(), 16);
}

bool Effect::SetTechnique(const std::string& name) {
  for (size_t i = 0; i < impl_->techniques.size(); ++i)
    if (impl_->techniques[i].name == name) {
      impl_->technique = i;
      return true;
    }
  return false;
}

const std::string& Effect::CurrentTechnique() const {
  return impl_->techniques[impl_->technique].name;
}

uint32_t Effect::Begin() {
  Impl& m = *impl_;
  Device& d = *m.device;
  m.savedStates.clear();
  for (const Pass& p : m.techniques[m.technique].passes)
    for (auto [state, v] : p.states) m.savedStates.emplace_back(state, d.GetRenderState(state));
  m.savedSamplers.clear();
  m.savedTextures.clear();
  for (size_t i = 0; i < m.samplers.size(); ++i) {
    std::array<uint32_t, size_t(SamplerState::Count)> s{};
    for (size_t k = 0; k < s.size(); ++k) s[k] = d.GetSamplerState(int(i), SamplerState(k));
    m.savedSamplers.push_back(s);
    m.savedTextures.push_back(d.GetTexture(int(i)));
  }
  m.begun = true;
  return uint32_t(m.techniques[m.technique].passes.size());
}

bool Effect::BeginPass(uint32_t index) {
  Impl& m = *impl_;
  const auto& passes = m.techniques[m.technique].passes;
  if (!m.begun || index >= passes.size()) return false;
  Device& d = *m.device;
  const Pass& pass = passes[index];
  m.activePass = int(index);
  for (auto [state, v] : pass.states) d.SetRenderState(state, v);
  for (size_t i = 0; i < m.samplers.size(); ++i)
    for (size_t k = 0; k < size_t(SamplerState::Count); ++k)
      d.SetSamplerState(int(i), SamplerState(k), m.samplers[i].states[k]);
  d.SetVertexShader(pass.vs);
  d.SetPixelShader(pass.ps);
  m.Upload(pass);
  return true;
}

void Effect::CommitChanges() {
  Impl& m = *impl_;
  if (m.activePass >= 0) m.Upload(m.techniques[m.technique].passes[size_t(m.activePass)]);
}

void Effect::EndPass() { impl_->activePass = -1; }

void Effect::End() {
  Impl& m = *impl_;
  if (!m.begun) return;
  Device& d = *m.device;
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
