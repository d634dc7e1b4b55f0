/*
 * Parses an effect document from bytes into an EffectFile, checking every part against the budgets
 * and value names before anything is compiled. ReadEffectFile parses JSON without exceptions and
 * hands the document to Reader, which reads parameters, then samplers, then techniques, appending
 * each to the output as it validates. Samplers must come after parameters because each resolves
 * its texture parameter by name into an index, and parameters and samplers share one name space
 * since both become GLSL identifiers. The first error ends reading and leaves the output empty.
 * Interface turns the result into the uniforms and samplers the programs are compiled against.
 */
#include "platform/effect/effect_file.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace gfx {
namespace {

using nlohmann::json;

// A member of an object, or null when the object has none of that name (or is no object).
const json* Member(const json& object, const char* key) {
  // Lets callers look up members of any JSON value: a string, number or array simply has none.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A string member, or nothing when it is absent or not a string.
std::optional<std::string> StringMember(const json& object, const char* key) {
  const json* v = Member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// An array member that may be absent (then empty) but is an array of at most `limit` entries
// when present.
bool ListMember(const json& object, const char* key, size_t limit, const json** out) {
  // A static empty array stands in for an absent member so callers can iterate without a null
  // check; a present member that is not an array fails the test.
  static const json empty = json::array();
  const json* v = Member(object, key);
  *out = v ? v : &empty;
  return (*out)->is_array() && (*out)->size() <= limit;
}

bool IsIdentifier(const std::string& s) {
  // Names become GLSL identifiers, so the gl_ prefix, which GLSL keeps for itself, is refused, as
  // is a leading digit: "x2" passes, "2x" fails.
  if (s.empty() || s.size() > 64 || s.rfind("gl_", 0) == 0) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

size_t FloatsOf(const EffectParameter& p) {
  // Per element a Mat4 takes 16 floats, any other type its enumerator value plus one; the whole is
  // multiplied by count, so a float4x4 with count 2 takes 32.
  return size_t(p.count) * (p.type == ProgramUniform::Type::Mat4 ? 16 : size_t(p.type) + 1);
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

// A state value: true or false, a 32-bit number as Direct3D has it, or a name.
std::optional<uint32_t> StateValue(const json& v) {
  // Booleans become 1 or 0; unsigned integers pass only up to UINT32_MAX, so 4294967296 fails,
  // while negative and fractional numbers and other kinds fall through to the string test and
  // fail.
  if (v.is_boolean()) return v.get<bool>() ? 1u : 0u;
  if (v.is_number_unsigned()) {
    const uint64_t n = v.get<uint64_t>();
    if (n > UINT32_MAX) return std::nullopt;
    return uint32_t(n);
  }
  if (!v.is_string()) return std::nullopt;
  // Blend, cull, compare and shade names share one table; any name is accepted for any state,
  // whichever kind it belongs to.
  static const std::map<std::string, uint32_t> names = {
      {"Zero", uint32_t(Blend::Zero)},
      {"One", uint32_t(Blend::One)},
      {"SrcColor", uint32_t(Blend::SrcColor)},
      {"InvSrcColor", uint32_t(Blend::InvSrcColor)},
      {"SrcAlpha", uint32_t(Blend::SrcAlpha)},
      {"InvSrcAlpha", uint32_t(Blend::InvSrcAlpha)},
      {"DestAlpha", uint32_t(Blend::DestAlpha)},
      {"InvDestAlpha", uint32_t(Blend::InvDestAlpha)},
      {"DestColor", uint32_t(Blend::DestColor)},
      {"InvDestColor", uint32_t(Blend::InvDestColor)},
      {"None", uint32_t(Cull::None)},
      {"CW", uint32_t(Cull::CW)},
      {"CCW", uint32_t(Cull::CCW)},
      {"Never", uint32_t(Cmp::Never)},
      {"Less", uint32_t(Cmp::Less)},
      {"Equal", uint32_t(Cmp::Equal)},
      {"LessEqual", uint32_t(Cmp::LessEqual)},
      {"Greater", uint32_t(Cmp::Greater)},
      {"NotEqual", uint32_t(Cmp::NotEqual)},
      {"GreaterEqual", uint32_t(Cmp::GreaterEqual)},
      {"Always", uint32_t(Cmp::Always)},
      {"Flat", uint32_t(Shade::Flat)},
      {"Gouraud", uint32_t(Shade::Gouraud)},
  };
  auto it = names.find(v.get<std::string>());
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> SamplerValue(const std::string& key, const json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  // Address keys take address names; every other key is a filter, so "clamp" for magFilter fails.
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

class Reader {
 public:
  explicit Reader(EffectFile* out) : out_(*out) {}

  std::string Read(const json& doc) {
    // Both the format string and a techniques member are required before any list is read;
    // parameters and samplers may be absent.
    if (StringMember(doc, "format") != "sceneporter-effect" || !Member(doc, "techniques"))
      return "not an effect document";
    const json* list = nullptr;
    if (!ListMember(doc, "parameters", kMaxEffectParameters, &list))
      return "parameters are no list of at most " + std::to_string(kMaxEffectParameters);
    for (const json& p : *list)
      if (std::string error = ReadParameter(p); !error.empty()) return error;
    // At most one sampler per texture stage, since sampler i binds stage i.
    if (!ListMember(doc, "samplers", size_t(kMaxStages), &list))
      return "samplers are no list of at most " + std::to_string(kMaxStages);
    for (const json& s : *list)
      if (std::string error = ReadSampler(s); !error.empty()) return error;
    // Unlike the other lists, an empty or absent techniques list is refused.
    if (!ListMember(doc, "techniques", kMaxEffectTechniques, &list) || list->empty())
      return "techniques are no list of 1 to " + std::to_string(kMaxEffectTechniques);
    for (const json& t : *list)
      if (std::string error = ReadTechnique(t); !error.empty()) return error;
    return {};
  }

 private:
  // Parameters and samplers share this check because shader text sees both by name, so a sampler
  // cannot reuse a parameter's name.
  bool NameTaken(const std::string& name) const {
    for (const EffectParameter& p : out_.parameters)
      if (p.name == name) return true;
    for (const EffectSampler& s : out_.samplers)
      if (s.name == name) return true;
    return false;
  }

  std::string ReadParameter(const json& p) {
    EffectParameter param;
    param.name = StringMember(p, "name").value_or("");
    if (!IsIdentifier(param.name) || NameTaken(param.name))
      return "bad parameter name " + param.name;
    const std::string type = StringMember(p, "type").value_or("");
    static const std::map<std::string, ProgramUniform::Type> types = {
        {"float", ProgramUniform::Type::Float},
        {"float2", ProgramUniform::Type::Vec2},
        {"float3", ProgramUniform::Type::Vec3},
        {"float4", ProgramUniform::Type::Vec4},
        {"float4x4", ProgramUniform::Type::Mat4}};
    // A texture parameter takes no values, count or default; those members are ignored.
    if (type == "texture") {
      param.texture = true;
      out_.parameters.push_back(std::move(param));
      return {};
    }
    auto it = types.find(type);
    if (it == types.end()) return "unknown type of " + param.name;
    param.type = it->second;
    if (const json* count = Member(p, "count")) {
      // Non-integers and counts outside 1 to kMaxEffectArray fail; a missing count keeps 1.
      if (!count->is_number_integer() || count->get<int64_t>() < 1 ||
          count->get<int64_t>() > kMaxEffectArray)
        return "bad count of " + param.name;
      param.count = int(count->get<int64_t>());
    }
    param.values.assign(FloatsOf(param), 0.0f);
    // Each matrix element starts as the identity, 64 bytes being its 16 floats.
    if (param.type == ProgramUniform::Type::Mat4)
      for (int m = 0; m < param.count; ++m)
        std::memcpy(&param.values[size_t(m) * 16], math::Identity().data(), 64);
    if (const json* d = Member(p, "default")) {
      // A default may be shorter than the values and fills them from the start; for float3 with
      // count 2, [1, 2, 3] sets only the first element.
      if (!d->is_array() || d->size() > param.values.size()) return "bad default of " + param.name;
      for (size_t i = 0; i < d->size(); ++i) {
        const json& v = (*d)[i];
        // The negated comparison also rejects NaN, and magnitudes beyond float range such as 1e39
        // fail instead of becoming infinity.
        if (!v.is_number() || !(std::fabs(v.get<double>()) <= FLT_MAX))
          return "bad default of " + param.name;
        param.values[i] = float(v.get<double>());
      }
    }
    out_.parameters.push_back(std::move(param));
    return {};
  }

  std::string ReadSampler(const json& s) {
    EffectSampler sampler;
    sampler.name = StringMember(s, "name").value_or("");
    if (!IsIdentifier(sampler.name) || NameTaken(sampler.name))
      return "bad sampler " + sampler.name;
    const std::string texture = StringMember(s, "texture").value_or("");
    // found starts one past the end as the not-found mark; only a texture parameter matches, so a
    // float parameter of that name does not.
    size_t found = out_.parameters.size();
    for (size_t i = 0; i < out_.parameters.size(); ++i)
      if (out_.parameters[i].name == texture && out_.parameters[i].texture) found = i;
    if (found == out_.parameters.size())
      return "sampler " + sampler.name + " reads no texture parameter";
    sampler.parameter = found;
    const std::pair<const char*, SamplerState> keys[] = {{"addressU", SamplerState::AddressU},
                                                         {"addressV", SamplerState::AddressV},
                                                         {"magFilter", SamplerState::MagFilter},
                                                         {"minFilter", SamplerState::MinFilter},
                                                         {"mipFilter", SamplerState::MipFilter}};
    // Keys left out keep the EffectSampler defaults: wrap addressing, point filters, no mip
    // filter.
    for (auto [key, state] : keys) {
      const json* v = Member(s, key);
      if (!v) continue;
      auto value = SamplerValue(key, *v);
      if (!value) return std::string("bad ") + key + " of sampler " + sampler.name;
      sampler.states[size_t(state)] = *value;
    }
    out_.samplers.push_back(std::move(sampler));
    return {};
  }

  std::string ReadTechnique(const json& t) {
    EffectTechnique tech;
    tech.name = StringMember(t, "name").value_or("");
    const json* passes = nullptr;
    // Technique names are not checked for duplicates; Effect::SetTechnique picks the first of a
    // name.
    if (tech.name.empty() || !ListMember(t, "passes", kMaxEffectPasses, &passes) || passes->empty())
      return "technique without name or with no list of 1 to " + std::to_string(kMaxEffectPasses) +
             " passes";
    for (const json& p : *passes) {
      EffectPass pass;
      if (const json* states = Member(p, "states")) {
        if (!states->is_object()) return "states of " + tech.name + " are no object";
        // Pairs are kept in the order the JSON object yields them, and BeginPass sets them in that
        // order; a state name may appear only once per object.
        for (const auto& [key, value] : states->items()) {
          auto state = StateByName(key);
          auto v = StateValue(value);
          if (!state || !v) return "bad state " + key + " in " + tech.name;
          pass.states.emplace_back(*state, *v);
        }
      }
      // A present vertexShader must be non-empty text, while an absent one means fixed-function
      // vertex processing.
      if (Member(p, "vertexShader")) {
        auto text = StringMember(p, "vertexShader");
        if (!text || text->empty()) return "vertex shader of " + tech.name + " is no text";
        pass.vertexShader = std::move(*text);
      }
      auto pixel = StringMember(p, "pixelShader");
      if (!pixel || pixel->empty()) return "pass without pixel shader in " + tech.name;
      pass.pixelShader = std::move(*pixel);
      tech.passes.push_back(std::move(pass));
    }
    out_.techniques.push_back(std::move(tech));
    return {};
  }

  EffectFile& out_;
};

}  // namespace

ProgramInterface EffectFile::Interface() const {
  ProgramInterface iface;
  for (const EffectParameter& p : parameters)
    if (!p.texture) iface.uniforms.push_back({p.name, p.type, p.count});
  for (const EffectSampler& s : samplers) iface.samplers.push_back(s.name);
  return iface;
}

std::string ReadEffectFile(const uint8_t* data, size_t size, EffectFile* out) {
  *out = EffectFile{};
  if (!data || size == 0) return "no data";
  if (size > kMaxEffectBytes) return "larger than " + std::to_string(kMaxEffectBytes) + " bytes";
  // The final false turns parse errors into a discarded value instead of an exception.
  const json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return "not JSON";
  std::string error = Reader(out).Read(doc);
  // A failure part-way through would leave earlier parts appended, so the output is cleared again.
  if (!error.empty()) *out = EffectFile{};
  return error;
}

}  // namespace gfx
