// The device's state setters: each records its value and marks what a draw has to send again,
// only when the value changed.
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/device_gl.h"

namespace gfx {

namespace {

// States that change the generated code, and states that change GL raster state.
bool ChangesCode(RenderState s) {
  // These states change the generated program, so they set kDirtyKey.
  switch (s) {
    case RenderState::Lighting:
    case RenderState::SpecularEnable:
    case RenderState::ShadeMode:
    case RenderState::PointSpriteEnable:
    case RenderState::LocalViewer:
    case RenderState::NormalizeNormals: return true;
    default: return false;
  }
}

bool ChangesRaster(RenderState s) {
  switch (s) {
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::ZFunc:
    case RenderState::CullMode:
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::ColorWriteEnable:
    case RenderState::ScissorTestEnable: return true;
    default: return false;
  }
}

// The comparison is byte by byte: 0.0 and -0.0 are equal as floats but count as a change.
bool Same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace

void Device::ResetStates() {
  // Only the array is written here; dirty_ = ~0u below makes the next draw send everything, so
  // nothing needs marking state by state.
  auto rs = [&](RenderState s, uint32_t v) { rs_[size_t(s)] = v; };
  rs(RenderState::ZEnable, 1);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::ZFunc, uint32_t(Cmp::LessEqual));
  rs(RenderState::Lighting, 1);
  rs(RenderState::SpecularEnable, 0);
  rs(RenderState::ShadeMode, uint32_t(Shade::Gouraud));
  rs(RenderState::CullMode, uint32_t(Cull::CCW));
  rs(RenderState::AlphaBlendEnable, 0);
  rs(RenderState::SrcBlend, uint32_t(Blend::One));
  rs(RenderState::DestBlend, uint32_t(Blend::Zero));
  rs(RenderState::ColorWriteEnable, 0xF);
  rs(RenderState::Ambient, 0);
  rs(RenderState::TextureFactor, 0xFFFFFFFF);
  rs(RenderState::PointSpriteEnable, 0);
  rs(RenderState::PointScaleEnable, 0);
  rs(RenderState::PointSize, FloatBits(1.0f));
  rs(RenderState::DitherEnable, 0);
  rs(RenderState::NormalizeNormals, 0);
  rs(RenderState::LocalViewer, 1);
  rs(RenderState::ScissorTestEnable, 0);
  for (int i = 0; i < kMaxStages; ++i) {
    auto& t = tss_[size_t(i)];
    t.fill(0);
    // Stage 0 multiplies the texture by the current colour and takes its alpha from the texture;
    // later stages start disabled, which ends the chain after stage 0.
    t[size_t(StageState::ColorOp)] = uint32_t(i == 0 ? TextureOp::Modulate : TextureOp::Disable);
    t[size_t(StageState::AlphaOp)] = uint32_t(i == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    t[size_t(StageState::ColorArg1)] = t[size_t(StageState::AlphaArg1)] = ta::kTexture;
    t[size_t(StageState::ColorArg2)] = t[size_t(StageState::AlphaArg2)] = ta::kCurrent;
    // Each stage reads the coordinate set with its own index.
    t[size_t(StageState::TexCoordIndex)] = uint32_t(i);
    auto& s = ss_[size_t(i)];
    s[size_t(SamplerState::AddressU)] = s[size_t(SamplerState::AddressV)] = uint32_t(TexAddress::Wrap);
    s[size_t(SamplerState::MagFilter)] = s[size_t(SamplerState::MinFilter)] = uint32_t(TexFilter::Point);
    s[size_t(SamplerState::MipFilter)] = uint32_t(TexFilter::None);
    textures_[size_t(i)].reset();
  }
  for (auto& m : transforms_) m = math::Identity();
  light_ = Light{};
  lightEnabled_ = false;
  material_ = Material{};
  scissor_ = {};
  fvf_ = 0;
  decl_.reset();
  layout_ = {};
  stream_.reset();
  streamOffset_ = streamStride_ = 0;
  indices_.reset();
  vertexProgram_.reset();
  pixelProgram_.reset();
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  dirty_ = ~0u;
  // One bit per stage, so every sampler's parameters are sent again.
  dirtySamplers_ = (1u << kMaxStages) - 1;
  // Each version moves on, so every group of uniform values counts as changed.
  for (auto& v : versions_) ++v;
}

void Device::SetRenderState(RenderState state, uint32_t value) {
  // An out-of-range state, or the value it already has, changes nothing and marks nothing.
  if (state >= RenderState::Count || rs_[size_t(state)] == value) return;
  rs_[size_t(state)] = value;
  if (ChangesCode(state)) dirty_ |= kDirtyKey;
  if (ChangesRaster(state)) dirty_ |= kDirtyRaster;
  // These three change only uniform values, not the program or raster state.
  if (state == RenderState::Ambient) Touch(kLighting);
  if (state == RenderState::TextureFactor) Touch(kStageValues);
  if (state == RenderState::PointSize) Touch(kViewport);
}

void Device::SetTextureStageState(int stage, StageState state, uint32_t value) {
  if (stage < 0 || stage >= kMaxStages || state >= StageState::Count) return;
  uint32_t& slot = tss_[size_t(stage)][size_t(state)];
  if (slot == value) return;
  slot = value;
  // The bump-environment values are uniform values; any other stage state changes the generated
  // program.
  if (state >= StageState::BumpEnvMat00 && state <= StageState::BumpEnvLOffset)
    Touch(kStageValues);
  else
    dirty_ |= kDirtyKey;
}

uint32_t Device::GetTextureStageState(int stage, StageState state) const {
  if (stage < 0 || stage >= kMaxStages || state >= StageState::Count) return 0;
  return tss_[size_t(stage)][size_t(state)];
}

void Device::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  if (sampler < 0 || sampler >= kMaxStages || state >= SamplerState::Count) return;
  uint32_t& slot = ss_[size_t(sampler)][size_t(state)];
  if (slot == value) return;
  slot = value;
  // A sampler's parameters are sent at the next draw only when its bit in this mask is set.
  dirtySamplers_ |= 1u << sampler;
}

uint32_t Device::GetSamplerState(int sampler, SamplerState state) const {
  if (sampler < 0 || sampler >= kMaxStages || state >= SamplerState::Count) return 0;
  return ss_[size_t(sampler)][size_t(state)];
}

void Device::SetTexture(int stage, TexturePtr texture) {
  if (stage < 0 || stage >= kMaxStages) return;
  TexturePtr& slot = textures_[size_t(stage)];
  if (slot == texture) return;
  // Whether a stage has a texture changes the code; which one does not.
  if (!slot != !texture) dirty_ |= kDirtyKey;
  slot = std::move(texture);
  dirty_ |= kDirtyTextures;
}

void Device::SetTransform(TransformType type, const math::Matrix& m) {
  math::Matrix& slot = transforms_[size_t(type)];
  if (Same(&slot, &m, sizeof m)) return;
  slot = m;
  Touch(kTransforms);
  // The light's direction reaches the programs in view space.
  if (type == TransformType::View) Touch(kLighting);
}

void Device::SetLight(int index, const Light& light) {
  // Only light 0 is kept; every other index is ignored.
  if (index != 0 || Same(&light_, &light, sizeof light)) return;
  light_ = light;
  Touch(kLighting);
}

void Device::LightEnable(int index, bool enable) {
  if (index != 0 || lightEnabled_ == enable) return;
  lightEnabled_ = enable;
  dirty_ |= kDirtyKey;
  Touch(kLighting);
}

void Device::SetMaterial(const Material& material) {
  if (Same(&material_, &material, sizeof material)) return;
  material_ = material;
  Touch(kLighting);
}

void Device::SetScissorRect(const Rect& rect) {
  if (scissor_ == rect) return;
  scissor_ = rect;
  dirty_ |= kDirtyRaster;
}

// Offsets build up in FVF order: position, normal, point size, diffuse, specular, then coordinate
// sets. For XYZ, normal, diffuse and one two-float set: position at 0, normal at 12, diffuse at
// 24, coordinates at 28, size 36.
Device::Layout Device::LayoutFromFvf(uint32_t code) {
  Layout l;
  uint32_t off = 0;
  if (code & fvf::kXYZRHW) {
    l.pretransformed = true;
    l.pos = {0, 4};
    off = 16;
  } else if (code & fvf::kXYZ) {
    l.pos = {0, 3};
    off = 12;
  }
  if (code & fvf::kNormal) {
    l.normal = {int(off), 3};
    off += 12;
  }
  // The point size takes up 4 bytes but is not read.
  if (code & fvf::kPSize) off += 4;
  if (code & fvf::kDiffuse) {
    // A colour is 4 normalized bytes.
    l.diffuse = {int(off), 4, true};
    off += 4;
  }
  if (code & fvf::kSpecular) {
    l.specular = {int(off), 4, true};
    off += 4;
  }
  for (uint32_t i = 0; i < fvf::TexCount(code) && i < 8; ++i) {
    // Coordinate-size bits: 0 = two floats, 1 = three, 2 = four, 3 = one.
    static const int kSizes[4] = {2, 3, 4, 1};
    int comps = kSizes[(code >> (16 + 2 * i)) & 3];
    // Only the first four coordinate sets get an attribute, but each set counts toward the vertex
    // size.
    if (i < 4) l.tex[i] = {int(off), comps};
    off += 4 * comps;
  }
  l.size = off;
  return l;
}

Device::Layout Device::LayoutFromDecl(const VertexDeclaration& d) {
  Layout l;
  for (const auto& e : d.elements) {
    // Only stream 0 is read.
    if (e.stream != 0) continue;
    Attr a{e.offset, 0};
    switch (e.type) {
      case DeclType::Float1: a.comps = 1; break;
      case DeclType::Float2: a.comps = 2; break;
      case DeclType::Float3: a.comps = 3; break;
      case DeclType::Float4: a.comps = 4; break;
      case DeclType::D3DColor: a = {e.offset, 4, true}; break;
    }
    switch (e.usage) {
      // PositionT falls through to Position and also marks the vertices as already transformed.
      case DeclUsage::PositionT: l.pretransformed = true; [[fallthrough]];
      case DeclUsage::Position: l.pos = a; break;
      case DeclUsage::Normal: l.normal = a; break;
      // Colour index 0 is diffuse; any other index is specular.
      case DeclUsage::Color: (e.usageIndex == 0 ? l.diffuse : l.specular) = a; break;
      case DeclUsage::TexCoord:
        if (e.usageIndex < 4) l.tex[e.usageIndex] = a;
        break;
    }
  }
  return l;
}

void Device::SetFVF(uint32_t code) {
  // A set declaration forces a rebuild even for the same code, so SetFVF always takes over from a
  // declaration.
  if (fvf_ == code && !decl_) return;
  fvf_ = code;
  decl_.reset();
  layout_ = LayoutFromFvf(code);
  dirty_ |= kDirtyKey | kDirtyVertices;
}

void Device::SetVertexDeclaration(VertexDeclarationPtr decl) {
  if (decl_ == decl) return;
  decl_ = std::move(decl);
  if (decl_) {
    // Clearing fvf_ stops a later SetFVF with the old code from being skipped.
    fvf_ = 0;
    layout_ = LayoutFromDecl(*decl_);
  } else {
    // Clearing the declaration returns to the layout of the current FVF.
    layout_ = LayoutFromFvf(fvf_);
  }
  dirty_ |= kDirtyKey | kDirtyVertices;
}

void Device::SetStreamSource(int stream, VertexBufferPtr buffer, uint32_t offset, uint32_t stride) {
  // Only stream 0 is kept.
  if (stream != 0) return;
  if (stream_ == buffer && streamOffset_ == offset && streamStride_ == stride) return;
  stream_ = std::move(buffer);
  streamOffset_ = offset;
  streamStride_ = stride;
  dirty_ |= kDirtyVertices;
}

void Device::SetIndices(IndexBufferPtr buffer) { indices_ = std::move(buffer); }

void Device::SetVertexShader(ProgramPtr program) {
  if (vertexProgram_ == program) return;
  vertexProgram_ = std::move(program);
  dirty_ |= kDirtyKey;
}

void Device::SetPixelShader(ProgramPtr program) {
  if (pixelProgram_ == program) return;
  pixelProgram_ = std::move(program);
  dirty_ |= kDirtyKey;
}

void Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // Each register holds 4 floats. Registers 96 and up are dropped, and the constants are marked as
  // changed even when they are equal.
  for (uint32_t i = 0; i < count && start + i < 96; ++i)
    std::memcpy(&vsConst_[(start + i) * 4], data + i * 4, 16);
  Touch(kVsConst);
}

void Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // Registers 8 and up are dropped.
  for (uint32_t i = 0; i < count && start + i < 8; ++i)
    std::memcpy(&psConst_[(start + i) * 4], data + i * 4, 16);
  Touch(kPsConst);
}

SurfacePtr Device::GetRenderTarget(int index) const { return index == 0 ? renderTarget_ : nullptr; }

Result Device::SetRenderTarget(int index, SurfacePtr surface) {
  // Only index 0 accepts a target, and only a colour surface of a texture made with render-target
  // usage.
  if (index != 0 || !surface || surface->IsDepth() || !surface->GetTexture() ||
      !(surface->GetTexture()->Usage() & usage::kRenderTarget))
    return Result::InvalidCall;
  renderTarget_ = std::move(surface);
  dirty_ |= kDirtyTargets;
  return Result::Ok;
}

void Device::SetDepthStencilSurface(SurfacePtr surface) {
  depthStencil_ = std::move(surface);
  // Raster state is marked as well, so it is sent again together with the new depth surface; a
  // null surface is stored as it is.
  dirty_ |= kDirtyTargets | kDirtyRaster;
}

}  // namespace gfx
