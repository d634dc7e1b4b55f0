/*
 * Implements a Direct3D-9-style device over OpenGL. Textures and buffers keep CPU shadows where
 * they need them and upload those shadows on unlock or write. The device stores render, stage and
 * sampler states in arrays and turns them into GL state only when a draw happens. Each draw goes
 * through PrepareDraw, which binds the target framebuffer and derives a vertex layout from the FVF
 * code or the declaration. It then builds the vertex and fragment keys the shader cache links by,
 * and sets uniforms, textures, raster state and attribute pointers. Present blits the back-buffer
 * texture to the window with its rows flipped.
 */
#include "platform/gfx/device.h"

#include <epoxy/gl.h>

#include <cstring>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/shader_gen.h"

namespace gfx {
namespace {

// Internal format, upload format and type, and the swizzle applied when the texture is sampled.
struct GlFormat {
  GLint internal;
  GLenum format;
  GLenum type;
  GLint swizzle[4];
};

// Every texture is uploaded as Direct3D lays it out in memory; swizzles give A8, L8, X8 and the
// signed formats their Direct3D channel meaning.
GlFormat GlFormatOf(Format f) {
  switch (f) {
    case Format::X8R8G8B8:
      // GL_BGRA with unsigned bytes matches the B, G, R, A byte order of 32-bit Direct3D colour in
      // memory; the swizzle forces alpha to one, so the stored fourth byte is never read.
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
    case Format::A8:
      // Colour reads as zero and alpha comes from the single stored channel.
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    case Format::L8:
      // The one channel is repeated into red, green and blue, with alpha one.
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case Format::V8U8:
      // The two signed channels land in red and green; blue and alpha read as one.
      return {GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case Format::V16U16:
      return {GL_RG16_SNORM, GL_RG, GL_SHORT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    default:  // A8R8G8B8 and the DXT formats, which are decompressed to it for the device
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
  }
}

// Values outside the enumeration fall back to triangles; the other mappings below fall back
// likewise, to ONE, LEQUAL and REPEAT.
GLenum GlPrimitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Vertices needed for `prims` primitives. For example, four triangles need 12 vertices as a list
// but 6 as a strip. Zero primitives give zero for strips and fans rather than 2, so the draw
// methods return early.
uint32_t VertexCount(PrimitiveType t, uint32_t prims) {
  switch (t) {
    case PrimitiveType::PointList: return prims;
    case PrimitiveType::LineList: return prims * 2;
    case PrimitiveType::LineStrip: return prims ? prims + 1 : 0;
    case PrimitiveType::TriangleList: return prims * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return prims ? prims + 2 : 0;
  }
  return 0;
}

GLenum GlBlend(uint32_t b) {
  switch (Blend(b)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

GLenum GlCompare(uint32_t c) {
  switch (Cmp(c)) {
    case Cmp::Never: return GL_NEVER;
    case Cmp::Less: return GL_LESS;
    case Cmp::Equal: return GL_EQUAL;
    case Cmp::LessEqual: return GL_LEQUAL;
    case Cmp::Greater: return GL_GREATER;
    case Cmp::NotEqual: return GL_NOTEQUAL;
    case Cmp::GreaterEqual: return GL_GEQUAL;
    case Cmp::Always: return GL_ALWAYS;
  }
  return GL_LEQUAL;
}

GLint GlAddress(uint32_t a) {
  switch (TexAddress(a)) {
    case TexAddress::Wrap: return GL_REPEAT;
    case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TexAddress::Border: return GL_CLAMP_TO_BORDER;
    case TexAddress::MirrorOnce: return GL_MIRRORED_REPEAT;
  }
  return GL_REPEAT;
}

// Attribute placement of one vertex layout.
struct Attr {
  // An offset of -1 marks the attribute as absent. `bgra` marks packed Direct3D colour, read as
  // four normalized bytes in BGRA order.
  int offset = -1;
  int comps = 0;
  GLenum type = GL_FLOAT;
  bool bgra = false;
};
// `size` is the stride an FVF code implies; a declaration leaves it 0.
struct Layout {
  bool pretransformed = false;
  Attr pos, normal, diffuse, specular, tex[4];
  uint32_t size = 0;
};

// Offsets accumulate in the fixed FVF order: position, normal, point size, diffuse, specular, then
// texture sets. For example, XYZ | DIFFUSE with one two-float set gives position at 0, diffuse at
// 12, set 0 at 16 and size 24.
Layout LayoutFromFvf(uint32_t code) {
  Layout l;
  uint32_t off = 0;
  // A pretransformed position takes precedence over XYZ and is four floats.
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
  // Point size takes four bytes in the vertex but gets no attribute; it only moves later offsets.
  if (code & fvf::kPSize) off += 4;
  if (code & fvf::kDiffuse) {
    l.diffuse = {int(off), 4, GL_UNSIGNED_BYTE, true};
    off += 4;
  }
  if (code & fvf::kSpecular) {
    l.specular = {int(off), 4, GL_UNSIGNED_BYTE, true};
    off += 4;
  }
  // Sets 4 to 7 get no attribute but still add to `size`, which becomes the stride when the stream
  // gives none.
  for (uint32_t i = 0; i < fvf::TexCount(code) && i < 8; ++i) {
    // Coordinate-size bits: 0 = two floats, 1 = three, 2 = four, 3 = one.
    static const int kSizes[4] = {2, 3, 4, 1};
    // Two bits per set from bit 16, so set 1 reads bits 18 and 19 and set 2 bits 20 and 21.
    int comps = kSizes[(code >> (16 + 2 * i)) & 3];
    if (i < 4) l.tex[i] = {int(off), comps};
    off += 4 * comps;
  }
  l.size = off;
  return l;
}

// Only stream 0 elements are used, and a later element with the same usage replaces an earlier
// one.
Layout LayoutFromDecl(const VertexDeclaration& d) {
  Layout l;
  for (const auto& e : d.elements) {
    if (e.stream != 0) continue;
    Attr a{e.offset, 0};
    switch (e.type) {
      case DeclType::Float1: a.comps = 1; break;
      case DeclType::Float2: a.comps = 2; break;
      case DeclType::Float3: a.comps = 3; break;
      case DeclType::Float4: a.comps = 4; break;
      case DeclType::D3DColor: a = {e.offset, 4, GL_UNSIGNED_BYTE, true}; break;
    }
    switch (e.usage) {
      // PositionT marks the layout pretransformed and then falls through to set the position as
      // well.
      case DeclUsage::PositionT: l.pretransformed = true; [[fallthrough]];
      case DeclUsage::Position: l.pos = a; break;
      case DeclUsage::Normal: l.normal = a; break;
      // Colour index 0 is the diffuse colour; any other index becomes the specular colour.
      case DeclUsage::Color: (e.usageIndex == 0 ? l.diffuse : l.specular) = a; break;
      case DeclUsage::TexCoord:
        // Texture coordinates with a usage index of 4 or more are ignored.
        if (e.usageIndex < 4) l.tex[e.usageIndex] = a;
        break;
    }
  }
  return l;
}

// Attaches the level to a temporary read framebuffer and reads it as BGRA bytes. A pack alignment
// of 1 keeps rows packed at w * 4 bytes, and row 0 of the texture comes first, as levels are
// stored. The previous read binding is put back before the framebuffer is deleted.
void ReadTextureLevel(GLuint tex, uint32_t level, uint32_t w, uint32_t h, uint8_t* out) {
  GLint prevRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, GLint(level));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prevRead));
  glDeleteFramebuffers(1, &fbo);
}

}  // namespace

// ---------------------------------------------------------------- Texture

Texture::Texture(std::shared_ptr<GlContext> ctx, uint32_t w, uint32_t h, uint32_t levels,
                 uint32_t usage, Format format, Pool pool)
    : ctx_(std::move(ctx)), width_(w), height_(h), levels_(levels), usage_(usage),
      format_(format), pool_(pool) {
  // Every level is allocated without data. Textures that are not render targets also get a
  // zero-filled shadow per level, which LockRect, ReadLevel and Upload work from; render targets
  // have none, so locking them fails.
  ctx_->MakeCurrent();
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  GlFormat gf = GlFormatOf(format_);
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gf.swizzle);
  // Limiting the maximum level to the allocated count keeps a texture with fewer than a full chain
  // complete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
  bool rt = usage_ & usage::kRenderTarget;
  for (uint32_t l = 0; l < levels_; ++l) {
    glTexImage2D(GL_TEXTURE_2D, GLint(l), gf.internal, GLsizei(Width(l)), GLsizei(Height(l)), 0,
                 gf.format, gf.type, nullptr);
    if (!rt) shadow_.emplace_back(LevelBytes(format_, Width(l), Height(l)), 0);
  }
  // One lock flag and one locked area per level, so levels lock independently.
  locked_.assign(levels_, false);
  lockedArea_.assign(levels_, TexelRect{});
}

Texture::~Texture() {
  ctx_->MakeCurrent();
  glDeleteTextures(1, &name_);
}

SurfaceDesc Texture::GetLevelDesc(uint32_t level) const {
  SurfaceDesc d;
  d.format = format_;
  d.type = SurfaceDesc::Type::Texture;
  d.usage = usage_;
  d.pool = pool_;
  d.width = Width(level);
  d.height = Height(level);
  return d;
}

// Fails for a bad level, a render target (no shadow) or a level already locked. Areas are
// half-open, and `bits` points at the area's first texel: with top 3, left 2, four-byte texels and
// a pitch of 64, it starts 200 bytes into the shadow.
bool Texture::LockRect(uint32_t level, LockedRect* out, const TexelRect* area) {
  *out = {};
  if (level >= levels_ || shadow_.empty() || locked_[level]) return false;
  const TexelRect whole{0, 0, Width(level), Height(level)};
  // A null area, or any area on a compressed format, locks the whole level, since a texel
  // rectangle does not map onto block rows.
  const TexelRect locked = area && !IsCompressed(format_) ? *area : whole;
  if (locked.left >= locked.right || locked.top >= locked.bottom || locked.right > whole.right ||
      locked.bottom > whole.bottom) {
    return false;
  }
  locked_[level] = true;
  lockedArea_[level] = locked;
  out->pitch = RowPitch(format_, Width(level));
  out->bits = shadow_[level].data() + locked.top * out->pitch + locked.left * TexelBytes(format_);
  return true;
}

// Unlocking a level that is not locked does nothing; otherwise only the area given to LockRect is
// sent to GL.
void Texture::UnlockRect(uint32_t level) {
  if (level >= levels_ || !locked_[level]) return;
  locked_[level] = false;
  Upload(level, lockedArea_[level]);
}

// A compressed level is always decompressed and uploaded whole, whatever the area, because GL
// holds it as A8R8G8B8 texels.
void Texture::Upload(uint32_t level, const TexelRect& area) {
  ctx_->MakeCurrent();
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GlFormat gf = GlFormatOf(format_);
  uint32_t w = Width(level), h = Height(level);
  if (IsCompressed(format_)) {
    Image one{format_, w, h, {shadow_[level]}};
    Image argb = Decompress(one);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), gf.format, gf.type,
                    argb.levels[0].data());
    return;
  }
  // Only the locked rows and columns travel: the rows keep the level's full pitch.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
  // Byte offset of the area's first texel within the level's shadow.
  const size_t first = area.top * RowPitch(format_, w) + area.left * TexelBytes(format_);
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), GLint(area.left), GLint(area.top),
                  GLsizei(area.right - area.left), GLsizei(area.bottom - area.top), gf.format,
                  gf.type, shadow_[level].data() + first);
  // Row length goes back to 0 so later uploads of whole, tightly packed levels are not read with
  // this level's width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Each call makes a new Surface that shares ownership of the texture through shared_from_this, so
// the texture must already be held by a TexturePtr.
SurfacePtr Texture::GetSurfaceLevel(uint32_t level) {
  if (level >= levels_) return nullptr;
  SurfacePtr s(new Surface);
  s->ctx_ = ctx_;
  s->texture_ = shared_from_this();
  s->level_ = level;
  s->width_ = Width(level);
  s->height_ = Height(level);
  return s;
}

// Shadowed textures return a copy of the shadow in their own format; render targets are read back
// from GL and reported as A8R8G8B8.
Image Texture::ReadLevel(uint32_t level) const {
  Image img;
  if (level >= levels_) return img;
  img.width = Width(level);
  img.height = Height(level);
  if (!shadow_.empty()) {
    img.format = format_;
    img.levels.push_back(shadow_[level]);
    return img;
  }
  ctx_->MakeCurrent();
  img.format = Format::A8R8G8B8;
  img.levels.emplace_back(size_t(img.width) * img.height * 4);
  ReadTextureLevel(name_, level, img.width, img.height, img.levels[0].data());
  return img;
}

// Data whose size differs from the level's byte count is ignored without notice. Shadowed textures
// keep the copy and upload it whole; render targets upload directly.
void Texture::WriteLevel(uint32_t level, const std::vector<uint8_t>& texels) {
  if (level >= levels_ || texels.size() != LevelBytes(format_, Width(level), Height(level))) return;
  if (!shadow_.empty()) {
    shadow_[level] = texels;
    Upload(level, TexelRect{0, 0, Width(level), Height(level)});
    return;
  }
  ctx_->MakeCurrent();
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GlFormat gf = GlFormatOf(format_);
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(Width(level)),
                  GLsizei(Height(level)), gf.format, gf.type, texels.data());
}

// ---------------------------------------------------------------- Surface

Surface::~Surface() {
  // Only depth surfaces own a renderbuffer; a texture-level surface frees nothing in GL.
  if (depthBuffer_) {
    ctx_->MakeCurrent();
    glDeleteRenderbuffers(1, &depthBuffer_);
  }
}

// A depth surface reports only its size and depth-stencil usage; its format stays at the default.
SurfaceDesc Surface::GetDesc() const {
  SurfaceDesc d;
  d.width = width_;
  d.height = height_;
  d.type = SurfaceDesc::Type::Surface;
  if (depthBuffer_) {
    d.usage = usage::kDepthStencil;
    return d;
  }
  if (texture_) {
    d.format = texture_->GetFormat();
    d.usage = texture_->Usage();
    d.pool = texture_->GetPool();
  }
  return d;
}

// A depth surface has no texture and reads as an empty image.
Image Surface::Read() const { return texture_ ? texture_->ReadLevel(level_) : Image{}; }

// ---------------------------------------------------------------- Buffer

Buffer::Buffer(std::shared_ptr<GlContext> ctx, uint32_t bytes, uint32_t usage, uint32_t fvf,
               Pool pool)
    : ctx_(std::move(ctx)), shadow_(bytes, 0), fvf_(fvf), pool_(pool) {
  // The zero-filled shadow becomes the buffer's first contents. Binding through
  // GL_COPY_WRITE_BUFFER leaves the vertex array's element-buffer binding untouched.
  ctx_->MakeCurrent();
  glGenBuffers(1, &name_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferData(GL_COPY_WRITE_BUFFER, bytes, shadow_.data(),
               (usage & usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

Buffer::~Buffer() {
  ctx_->MakeCurrent();
  glDeleteBuffers(1, &name_);
}

// Offset 0 and size 0 lock the whole buffer. The range check subtracts rather than adds, so a huge
// size cannot wrap round: with Size() 100, offset 90 and size 20 fail because 20 > 10.
bool Buffer::Lock(uint32_t offset, uint32_t size, void** data) {
  *data = nullptr;
  if (locked_) return false;
  if (offset == 0 && size == 0) size = Size();
  if (offset > Size() || size > Size() - offset) return false;
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  *data = shadow_.data() + offset;
  return true;
}

// Only the locked range is re-sent to GL.
void Buffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  ctx_->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
}

// ---------------------------------------------------------------- Program

Program::~Program() {
  if (shader_) {
    ctx_->MakeCurrent();
    glDeleteShader(shader_);
  }
}

// Values are kept by name and applied at each draw, and only when the program's interface declares
// that name.
void Program::SetUniform(const std::string& name, const float* values, int floats) {
  values_[name].assign(values, values + floats);
}

// ---------------------------------------------------------------- Device

Device::Device() = default;

// A device whose Init never took a context has no GL objects to free; the shader cache goes first,
// while the context is current.
Device::~Device() {
  if (!ctx_) return;
  ctx_->MakeCurrent();
  shaders_.reset();
  glDeleteFramebuffers(1, &fbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &upBuffer_);
  glDeleteSamplers(kMaxStages, samplers_);
}

// Headless devices use a surfaceless context; Present then only flushes.
std::shared_ptr<Device> Device::CreateHeadless(uint32_t width, uint32_t height) {
  auto ctx = GlContext::CreateSurfaceless();
  if (!ctx) return nullptr;
  std::shared_ptr<Device> d(new Device);
  if (!d->Init(std::move(ctx), width, height)) return nullptr;
  return d;
}

std::shared_ptr<Device> Device::CreateForX11Window(void* display, unsigned long window,
                                                   uint32_t width, uint32_t height) {
  auto ctx = GlContext::CreateForX11(display, window);
  if (!ctx) return nullptr;
  std::shared_ptr<Device> d(new Device);
  if (!d->Init(std::move(ctx), width, height)) return nullptr;
  return d;
}

// A zero size is refused before any context or GL object is taken. The one vertex array object
// stays bound for the device's life, and attributes are re-pointed on it at each draw.
bool Device::Init(std::shared_ptr<GlContext> ctx, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  ctx_ = std::move(ctx);
  ctx_->MakeCurrent();
  shaders_ = std::make_unique<ShaderCache>();
  glGenFramebuffers(1, &fbo_);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &upBuffer_);
  glGenSamplers(kMaxStages, samplers_);
  glBindVertexArray(vao_);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Surfaces are stored top row first, so a sprite's top-left is GL's lower-left.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  // Flat shading takes its colour from the first vertex, as Direct3D's does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  CreateBackBuffer(width, height);
  ResetStates();
  return true;
}

// The back buffer is level 0 of a render-target texture, paired with a depth-stencil renderbuffer
// of the same size. Both become the current targets, and marking them dirty makes the next
// BindTargets attach them.
void Device::CreateBackBuffer(uint32_t width, uint32_t height) {
  params_.backBufferWidth = width;
  params_.backBufferHeight = height;
  TexturePtr color(new Texture(ctx_, width, height, 1, usage::kRenderTarget, Format::A8R8G8B8,
                               Pool::Default));
  backBuffer_ = color->GetSurfaceLevel(0);
  backBuffer_->backBuffer_ = true;
  autoDepth_.reset(new Surface);
  autoDepth_->ctx_ = ctx_;
  autoDepth_->width_ = width;
  autoDepth_->height_ = height;
  glGenRenderbuffers(1, &autoDepth_->depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, autoDepth_->depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  targetsDirty_ = true;
}

// Restores Direct3D's default states. Sampler states go through SetSamplerState so the GL sampler
// objects are rewritten too. Stage 0 modulates the texture with the current colour and takes alpha
// from the texture; every later stage is disabled.
void Device::ResetStates() {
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
  // Float states are stored as their bit patterns and read back with BitsFloat.
  rs(RenderState::PointSize, FloatBits(1.0f));
  rs(RenderState::DitherEnable, 0);
  rs(RenderState::NormalizeNormals, 0);
  rs(RenderState::LocalViewer, 1);
  for (int i = 0; i < kMaxStages; ++i) {
    auto& t = tss_[size_t(i)];
    t.fill(0);
    t[size_t(StageState::ColorOp)] = uint32_t(i == 0 ? TextureOp::Modulate : TextureOp::Disable);
    t[size_t(StageState::AlphaOp)] = uint32_t(i == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    t[size_t(StageState::ColorArg1)] = t[size_t(StageState::AlphaArg1)] = ta::kTexture;
    t[size_t(StageState::ColorArg2)] = t[size_t(StageState::AlphaArg2)] = ta::kCurrent;
    t[size_t(StageState::TexCoordIndex)] = uint32_t(i);
    for (SamplerState s : {SamplerState::AddressU, SamplerState::AddressV, SamplerState::MagFilter,
                           SamplerState::MinFilter, SamplerState::MipFilter}) {
      // Addresses wrap, magnification and minification filters are point, and mip filtering is
      // off.
      uint32_t v = s == SamplerState::AddressU || s == SamplerState::AddressV
                       ? uint32_t(TexAddress::Wrap)
                       : s == SamplerState::MipFilter ? uint32_t(TexFilter::None)
                                                      : uint32_t(TexFilter::Point);
      SetSamplerState(i, s, v);
    }
    textures_[size_t(i)].reset();
  }
  for (auto& m : transforms_) m = math::Identity();
  light_ = Light{};
  lightEnabled_ = false;
  material_ = Material{};
  fvf_ = 0;
  decl_.reset();
  stream_.reset();
  indices_.reset();
  vertexProgram_.reset();
  pixelProgram_.reset();
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  targetsDirty_ = true;
}

// Size is checked against the image-extent limit before anything is allocated. A level count of 0,
// or one beyond the full chain, becomes the full chain.
TexturePtr Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool) {
  if (width == 0 || height == 0 || width > kMaxImageExtent || height > kMaxImageExtent) {
    ReportOnce("texture not created", "size out of range");
    return nullptr;
  }
  // Three-byte RGB is stored as four-byte X8R8G8B8, the layout GL is given.
  if (format == Format::R8G8B8) format = Format::X8R8G8B8;
  if (format == Format::Unknown) {
    ReportOnce("texture not created", "no format");
    return nullptr;
  }
  if ((usage & usage::kRenderTarget) &&
      (format != Format::A8R8G8B8 && format != Format::X8R8G8B8)) {
    ReportOnce("texture not created", "render targets are 32-bit colour only");
    return nullptr;
  }
  uint32_t full = FullMipCount(width, height);
  if (levels == 0 || levels > full) levels = full;
  return TexturePtr(new Texture(ctx_, width, height, levels, usage, format, pool));
}

// One texture level per image level; WriteLevel skips any level whose byte count does not match.
TexturePtr Device::CreateTextureFromImage(const Image& image, Pool pool) {
  if (image.empty()) return nullptr;
  TexturePtr t = CreateTexture(image.width, image.height, uint32_t(image.levels.size()), 0,
                               image.format, pool);
  if (!t) return nullptr;
  for (uint32_t l = 0; l < t->LevelCount(); ++l) t->WriteLevel(l, image.levels[l]);
  return t;
}

VertexBufferPtr Device::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool) {
  if (bytes == 0) return nullptr;
  return VertexBufferPtr(new Buffer(ctx_, bytes, usage, fvf, pool));
}

IndexBufferPtr Device::CreateIndexBuffer(uint32_t bytes, uint32_t usage, Pool pool) {
  if (bytes == 0) return nullptr;
  return IndexBufferPtr(new Buffer(ctx_, bytes, usage, 0, pool));
}

VertexDeclarationPtr Device::CreateVertexDeclaration(std::vector<VertexElement> elements) {
  return std::make_shared<VertexDeclaration>(VertexDeclaration{std::move(elements)});
}

// Only the compiled shader object is made here; linking with the other stage happens per draw in
// the shader cache, and each program gets a fresh id from NextShaderId.
ProgramPtr Device::CreateVertexShader(const std::string& source, ProgramInterface iface) {
  ctx_->MakeCurrent();
  uint32_t sh = shaders_->CompileCustom(true, source, iface);
  if (!sh) return nullptr;
  ProgramPtr p(new Program);
  p->ctx_ = ctx_;
  p->stage_ = Program::Stage::Vertex;
  p->iface_ = std::move(iface);
  p->shader_ = sh;
  p->id_ = NextShaderId();
  return p;
}

ProgramPtr Device::CreatePixelShader(const std::string& source, ProgramInterface iface) {
  ctx_->MakeCurrent();
  uint32_t sh = shaders_->CompileCustom(false, source, iface);
  if (!sh) return nullptr;
  ProgramPtr p(new Program);
  p->ctx_ = ctx_;
  p->stage_ = Program::Stage::Pixel;
  p->iface_ = std::move(iface);
  p->shader_ = sh;
  p->id_ = NextShaderId();
  return p;
}

// States at or beyond Count are ignored; the stage and sampler setters also ignore stages outside
// [0, kMaxStages).
void Device::SetRenderState(RenderState state, uint32_t value) {
  if (state < RenderState::Count) rs_[size_t(state)] = value;
}

void Device::SetTextureStageState(int stage, StageState state, uint32_t value) {
  if (stage >= 0 && stage < kMaxStages && state < StageState::Count)
    tss_[size_t(stage)][size_t(state)] = value;
}

uint32_t Device::GetTextureStageState(int stage, StageState state) const {
  if (stage < 0 || stage >= kMaxStages || state >= StageState::Count) return 0;
  return tss_[size_t(stage)][size_t(state)];
}

// The GL sampler is rebuilt from all stored fields on every call, so the order in which states are
// set does not matter. For example, a linear MinFilter with a Point MipFilter gives
// GL_LINEAR_MIPMAP_NEAREST. Any filter value at or above Linear counts as linear, and the border
// colour is transparent black.
void Device::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  if (sampler < 0 || sampler >= kMaxStages || state >= SamplerState::Count) return;
  auto& s = ss_[size_t(sampler)];
  s[size_t(state)] = value;
  ctx_->MakeCurrent();
  GLuint name = samplers_[sampler];
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GlAddress(s[size_t(SamplerState::AddressU)]));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GlAddress(s[size_t(SamplerState::AddressV)]));
  bool magLinear = TexFilter(s[size_t(SamplerState::MagFilter)]) >= TexFilter::Linear;
  bool minLinear = TexFilter(s[size_t(SamplerState::MinFilter)]) >= TexFilter::Linear;
  TexFilter mip = TexFilter(s[size_t(SamplerState::MipFilter)]);
  GLint minf = mip == TexFilter::None    ? (minLinear ? GL_LINEAR : GL_NEAREST)
               : mip == TexFilter::Point ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                         : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, minf);
  const float border[4] = {0, 0, 0, 0};
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
}

uint32_t Device::GetSamplerState(int sampler, SamplerState state) const {
  if (sampler < 0 || sampler >= kMaxStages || state >= SamplerState::Count) return 0;
  return ss_[size_t(sampler)][size_t(state)];
}

void Device::SetTexture(int stage, TexturePtr texture) {
  if (stage >= 0 && stage < kMaxStages) textures_[size_t(stage)] = std::move(texture);
}

void Device::SetTransform(TransformType type, const math::Matrix& m) {
  transforms_[size_t(type)] = m;
}

// Only light 0 is kept; other indices are ignored.
void Device::SetLight(int index, const Light& light) {
  if (index == 0) light_ = light;
}

void Device::LightEnable(int index, bool enable) {
  if (index == 0) lightEnabled_ = enable;
}

void Device::SetMaterial(const Material& material) { material_ = material; }

// An FVF code clears the declaration; setting a non-null declaration zeroes the code, and
// PrepareDraw prefers a declaration when one is set.
void Device::SetFVF(uint32_t code) {
  fvf_ = code;
  decl_.reset();
}

void Device::SetVertexDeclaration(VertexDeclarationPtr decl) {
  decl_ = std::move(decl);
  if (decl_) fvf_ = 0;
}

// Only stream 0 is kept; other streams are ignored.
void Device::SetStreamSource(int stream, VertexBufferPtr buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0) return;
  stream_ = std::move(buffer);
  streamOffset_ = offset;
  streamStride_ = stride;
}

void Device::SetIndices(IndexBufferPtr buffer) { indices_ = std::move(buffer); }
void Device::SetVertexShader(ProgramPtr program) { vertexProgram_ = std::move(program); }
void Device::SetPixelShader(ProgramPtr program) { pixelProgram_ = std::move(program); }

void Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // Four floats per register. Registers from 96 on (8 on for pixel constants) are dropped, even
  // when the data goes further.
  for (uint32_t i = 0; i < count && start + i < 96; ++i)
    std::memcpy(&vsConst_[(start + i) * 4], data + i * 4, 16);
}

void Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  for (uint32_t i = 0; i < count && start + i < 8; ++i)
    std::memcpy(&psConst_[(start + i) * 4], data + i * 4, 16);
}

SurfacePtr Device::GetRenderTarget(int index) const { return index == 0 ? renderTarget_ : nullptr; }

// Only index 0 is accepted, and only surfaces backed by a render-target texture.
Result Device::SetRenderTarget(int index, SurfacePtr surface) {
  if (index != 0 || !surface || surface->IsDepth() || !surface->GetTexture() ||
      !(surface->GetTexture()->Usage() & usage::kRenderTarget))
    return Result::InvalidCall;
  renderTarget_ = std::move(surface);
  targetsDirty_ = true;
  return Result::Ok;
}

// A null surface detaches depth and stencil; PrepareDraw then turns the depth test off.
void Device::SetDepthStencilSurface(SurfacePtr surface) {
  depthStencil_ = std::move(surface);
  targetsDirty_ = true;
}

// Attachments change only when marked dirty, but the viewport is reset to the whole target on
// every call.
void Device::BindTargets() {
  ctx_->MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (targetsDirty_) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           renderTarget_->GetTexture()->GlName(), GLint(renderTarget_->Level()));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil_ ? depthStencil_->depthBuffer_ : 0);
    targetsDirty_ = false;
  }
  glViewport(0, 0, GLsizei(renderTarget_->Width()), GLsizei(renderTarget_->Height()));
}

// Scenes are only tracked against nesting; no GL work is done.
Result Device::BeginScene() {
  if (inScene_) return Result::InvalidCall;
  inScene_ = true;
  return Result::Ok;
}

Result Device::EndScene() {
  if (!inScene_) return Result::InvalidCall;
  inScene_ = false;
  return Result::Ok;
}

// The masks forced on here stay set afterwards; PrepareDraw sets the colour and depth masks again
// before each draw.
Result Device::Clear(uint32_t flags, Color color, float z, uint32_t stencil) {
  BindTargets();
  GLbitfield mask = 0;
  if (flags & clear::kTarget) {
    // Clears ignore the colour write mask, as Direct3D's do.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ColorValue c = ToColorValue(color);
    glClearColor(c.r, c.g, c.b, c.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depthStencil_ && (flags & clear::kZBuffer)) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (depthStencil_ && (flags & clear::kStencil)) {
    glStencilMask(0xFF);
    glClearStencil(GLint(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask) glClear(mask);
  return Result::Ok;
}

bool Device::PrepareDraw(PrimitiveType type, const uint8_t* upData, uint32_t upStride,
                         uint32_t vertexCount) {
  BindTargets();
  // A set declaration wins over the FVF code.
  Layout layout = decl_ ? LayoutFromDecl(*decl_) : LayoutFromFvf(fvf_);
  if (layout.pos.offset < 0) {
    ReportOnce("draw skipped", "the vertex layout has no position");
    return false;
  }

  // ---- keys ----
  VertexKey vk;
  FragmentKey fk;
  // The keys pick, or make, the linked program in the shader cache, so every field that changes
  // the generated code must be set here.
  vk.pretransformed = layout.pretransformed;
  vk.hasNormal = layout.normal.offset >= 0;
  vk.hasDiffuse = layout.diffuse.offset >= 0;
  vk.hasSpecular = layout.specular.offset >= 0;
  // Pretransformed vertices are never lit.
  bool lightingOn = rs_[size_t(RenderState::Lighting)] && !layout.pretransformed;
  vk.lighting = lightingOn;
  vk.localViewer = rs_[size_t(RenderState::LocalViewer)] != 0;
  vk.normalize = rs_[size_t(RenderState::NormalizeNormals)] != 0;
  // Specular in the vertex stage needs lighting on, light 0 enabled and SpecularEnable.
  vk.specular = lightingOn && lightEnabled_ && rs_[size_t(RenderState::SpecularEnable)];
  vk.flat = fk.flat = rs_[size_t(RenderState::ShadeMode)] == uint32_t(Shade::Flat);
  for (int i = 0; i < 4; ++i) vk.texDims[i] = uint8_t(layout.tex[i].offset >= 0 ? layout.tex[i].comps : 0);
  fk.specular = rs_[size_t(RenderState::SpecularEnable)] != 0;
  fk.pointSprite = type == PrimitiveType::PointList && rs_[size_t(RenderState::PointSpriteEnable)];
  // Stages count up to the first disabled one; any later stage is left out even when it is set.
  for (int i = 0; i < kMaxStages; ++i) {
    const auto& t = tss_[size_t(i)];
    uint32_t op = t[size_t(StageState::ColorOp)];
    if (op == uint32_t(TextureOp::Disable)) break;
    auto& fs = fk.stages[i];
    fs.colorOp = uint8_t(op);
    fs.colorArg1 = uint8_t(t[size_t(StageState::ColorArg1)]);
    fs.colorArg2 = uint8_t(t[size_t(StageState::ColorArg2)]);
    fs.alphaOp = uint8_t(t[size_t(StageState::AlphaOp)]);
    fs.alphaArg1 = uint8_t(t[size_t(StageState::AlphaArg1)]);
    fs.alphaArg2 = uint8_t(t[size_t(StageState::AlphaArg2)]);
    fs.hasTexture = textures_[size_t(i)] != nullptr;
    uint32_t tt = t[size_t(StageState::TextureTransformFlags)];
    // The low byte is the count of coordinates. A projected divisor is kept only for counts of 2
    // or more, so Count3 | Projected divides by the third coordinate.
    uint32_t count = tt & 0xFF;
    if ((tt & ttff::kProjected) && count > 1) fs.projectDivisor = uint8_t(count);
    uint32_t tci = t[size_t(StageState::TexCoordIndex)];
    auto& vs = vk.stages[i];
    // The low 16 bits choose the coordinate set, with values of 4 or more becoming set 0; the high
    // bits select generation from the camera-space position.
    vs.coordIndex = uint8_t(tci & 0xFFFF) < 4 ? uint8_t(tci & 0xFFFF) : 0;
    vs.cameraSpace = (tci & 0xFFFF0000) == tci::kCameraSpacePosition;
    vs.transformCount = uint8_t(count);
  }

  LinkedProgram* lp =
      shaders_->Get(vk, vertexProgram_.get(), fk, pixelProgram_.get());
  // A null program from the cache skips the draw.
  if (!lp) return false;
  glUseProgram(lp->program);

  // ---- uniforms ----
  const math::Matrix& world = transforms_[size_t(TransformType::World)];
  const math::Matrix& view = transforms_[size_t(TransformType::View)];
  // Lighting and positions work in view space, so world and view are joined once per draw.
  math::Matrix wv = world * view;
  auto mat = [](int loc, const math::Matrix& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
  };
  auto color = [](int loc, const ColorValue& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
  };
  float vw = float(renderTarget_->Width()), vh = float(renderTarget_->Height());
  // Packs the target's size and its reciprocals into one vector.
  if (lp->viewport >= 0) glUniform4f(lp->viewport, vw, vh, 1.0f / vw, 1.0f / vh);
  if (lp->pointSize >= 0) glUniform1f(lp->pointSize, BitsFloat(rs_[size_t(RenderState::PointSize)]));
  mat(lp->worldView, wv);
  mat(lp->proj, transforms_[size_t(TransformType::Projection)]);
  // The inverse transpose keeps normals perpendicular to surfaces under non-uniform scaling.
  if (lp->normalMat >= 0) mat(lp->normalMat, math::Transpose(math::Inverse(wv)));
  if (lp->texMat >= 0) {
    float m[4 * 16];
    // The four texture matrices go up as one array of four.
    for (int i = 0; i < 4; ++i)
      std::memcpy(m + 16 * i, transforms_[size_t(TextureTransform(i))].data(), 64);
    glUniformMatrix4fv(lp->texMat, 4, GL_FALSE, m);
  }
  if (lp->lightDir >= 0) {
    // The direction is taken into view space, where TransformNormal leaves out translation.
    math::Vec3 d = math::TransformNormal(
        {light_.direction[0], light_.direction[1], light_.direction[2]}, view);
    glUniform3f(lp->lightDir, d.x, d.y, d.z);
  }
  ColorValue off{};
  // A disabled light uploads black colours, so its terms add nothing.
  color(lp->lightDiffuse, lightEnabled_ ? light_.diffuse : off);
  color(lp->lightSpecular, lightEnabled_ ? light_.specular : off);
  color(lp->lightAmbient, lightEnabled_ ? light_.ambient : off);
  color(lp->matDiffuse, material_.diffuse);
  color(lp->matAmbient, material_.ambient);
  color(lp->matSpecular, material_.specular);
  color(lp->matEmissive, material_.emissive);
  if (lp->matPower >= 0) glUniform1f(lp->matPower, material_.power);
  color(lp->ambient, ToColorValue(rs_[size_t(RenderState::Ambient)]));
  color(lp->tfactor, ToColorValue(rs_[size_t(RenderState::TextureFactor)]));
  if (lp->bumpMat >= 0 || lp->bumpLum >= 0) {
    // Per-stage 2x2 bump matrices and luminance scale and offset, packed four floats and two
    // floats a stage.
    float bm[16], bl[8];
    for (int i = 0; i < kMaxStages; ++i) {
      const auto& t = tss_[size_t(i)];
      bm[i * 4 + 0] = BitsFloat(t[size_t(StageState::BumpEnvMat00)]);
      bm[i * 4 + 1] = BitsFloat(t[size_t(StageState::BumpEnvMat01)]);
      bm[i * 4 + 2] = BitsFloat(t[size_t(StageState::BumpEnvMat10)]);
      bm[i * 4 + 3] = BitsFloat(t[size_t(StageState::BumpEnvMat11)]);
      bl[i * 2 + 0] = BitsFloat(t[size_t(StageState::BumpEnvLScale)]);
      bl[i * 2 + 1] = BitsFloat(t[size_t(StageState::BumpEnvLOffset)]);
    }
    if (lp->bumpMat >= 0) glUniform4fv(lp->bumpMat, 4, bm);
    if (lp->bumpLum >= 0) glUniform2fv(lp->bumpLum, 4, bl);
  }
  if (lp->vsConst >= 0)
    glUniform4fv(lp->vsConst, vertexProgram_->Interface().constantRegisters, vsConst_.data());
  if (lp->psConst >= 0)
    glUniform4fv(lp->psConst, pixelProgram_->Interface().constantRegisters, psConst_.data());
  for (const Program* prog : {vertexProgram_.get(), pixelProgram_.get()}) {
    if (!prog) continue;
    for (const auto& u : prog->Interface().uniforms) {
      auto it = prog->values_.find(u.name);
      auto loc = lp->named.find(u.name);
      if (it == prog->values_.end() || loc == lp->named.end() || loc->second < 0) continue;
      const std::vector<float>& v = it->second;
      // `per` is the float count of one element: 16 for Mat4, otherwise the type's enumerator plus
      // one. `n` is the smaller of the declared count and the whole elements stored, so a Vec3
      // array of 4 with 7 floats stored uploads 2.
      int per = u.type == ProgramUniform::Type::Mat4 ? 16 : int(u.type) + 1;
      int n = std::min<int>(u.count, int(v.size()) / per);
      if (n <= 0) continue;
      switch (u.type) {
        case ProgramUniform::Type::Float: glUniform1fv(loc->second, n, v.data()); break;
        case ProgramUniform::Type::Vec2: glUniform2fv(loc->second, n, v.data()); break;
        case ProgramUniform::Type::Vec3: glUniform3fv(loc->second, n, v.data()); break;
        case ProgramUniform::Type::Vec4: glUniform4fv(loc->second, n, v.data()); break;
        case ProgramUniform::Type::Mat4: glUniformMatrix4fv(loc->second, n, GL_FALSE, v.data()); break;
      }
    }
  }

  // ---- textures ----
  for (int i = 0; i < kMaxStages; ++i) {
    // Every stage is bound, empty ones to texture 0, so a texture from an earlier draw is not
    // sampled again.
    glActiveTexture(GL_TEXTURE0 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, textures_[size_t(i)] ? textures_[size_t(i)]->GlName() : 0);
    glBindSampler(GLuint(i), samplers_[i]);
  }

  // ---- fixed-function raster state ----
  if (rs_[size_t(RenderState::AlphaBlendEnable)]) {
    glEnable(GL_BLEND);
    glBlendFunc(GlBlend(rs_[size_t(RenderState::SrcBlend)]),
                GlBlend(rs_[size_t(RenderState::DestBlend)]));
  } else {
    glDisable(GL_BLEND);
  }
  uint32_t cw = rs_[size_t(RenderState::ColorWriteEnable)];
  // Bits 1, 2, 4 and 8 enable red, green, blue and alpha.
  glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
  // Without a depth surface the depth test is off whatever ZEnable says.
  if (depthStencil_ && rs_[size_t(RenderState::ZEnable)]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs_[size_t(RenderState::ZFunc)]));
    glDepthMask(rs_[size_t(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Direct3D's clockwise on screen is GL's counter-clockwise here, since GL's y runs along
  // Direct3D's rows (front faces are CCW in GL terms).
  switch (Cull(rs_[size_t(RenderState::CullMode)])) {
    case Cull::None: glDisable(GL_CULL_FACE); break;
    // Direct3D's CCW mode culls faces that GL sees as back faces.
    case Cull::CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    case Cull::CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
  }

  // ---- vertex attributes ----
  uint32_t stride = upData ? upStride : streamStride_;
  // Draws from user memory use their own stride and stream draws use SetStreamSource's; a zero
  // stride falls back to the FVF size.
  if (stride == 0) stride = layout.size;
  if (upData) {
    glBindBuffer(GL_ARRAY_BUFFER, upBuffer_);
    // User vertices are copied into a streaming buffer at each draw: six vertices of 24 bytes send
    // 144 bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(vertexCount) * stride), upData, GL_STREAM_DRAW);
  } else {
    if (!stream_) {
      ReportOnce("draw skipped", "no vertex buffer on stream 0");
      return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, stream_->GlName());
  }
  // Attribute pointers are byte offsets into the bound buffer, so the stream offset is added to
  // each.
  size_t base = upData ? 0 : streamOffset_;
  const Attr* attrs[8] = {&layout.pos, &layout.normal, &layout.diffuse, &layout.specular,
                          &layout.tex[0], &layout.tex[1], &layout.tex[2], &layout.tex[3]};
  // Attribute locations are fixed by this order: position, normal, diffuse, specular, then texture
  // sets 0 to 3.
  for (GLuint loc = 0; loc < 8; ++loc) {
    const Attr& a = *attrs[loc];
    if (a.offset < 0) {
      glDisableVertexAttribArray(loc);
      // A missing attribute reads as the constant (0, 0, 0, 1).
      glVertexAttrib4f(loc, 0, 0, 0, 1);
      continue;
    }
    glEnableVertexAttribArray(loc);
    const void* ptr = reinterpret_cast<const void*>(base + size_t(a.offset));
    // Size GL_BGRA with normalized bytes reorders packed colour, so B, G, R, A bytes arrive as
    // red, green, blue and alpha.
    if (a.bgra)
      glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), ptr);
    else
      glVertexAttribPointer(loc, a.comps, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr);
  }
  return true;
}

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  uint32_t n = VertexCount(type, primitiveCount);
  // Zero primitives return Ok without touching GL.
  if (n == 0) return Result::Ok;
  if (!PrepareDraw(type, nullptr, 0, n)) return Result::InvalidCall;
  glDrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(n));
  return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t /*minIndex*/,
                                    uint32_t /*numVertices*/, uint32_t startIndex,
                                    uint32_t primitiveCount) {
  uint32_t n = VertexCount(type, primitiveCount);
  if (n == 0) return Result::Ok;
  // Indices are 16-bit, hence the factor 2. For example, a 12-byte buffer, startIndex 3 and one
  // triangle need (3 + 3) * 2 = 12 bytes, which fits.
  if (!indices_ || (size_t(startIndex) + n) * 2 > indices_->Size()) {
    ReportOnce("draw skipped", "indices outside the index buffer");
    return Result::InvalidCall;
  }
  if (!PrepareDraw(type, nullptr, 0, n)) return Result::InvalidCall;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->GlName());
  // baseVertex is added to every index read.
  glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(n), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(size_t(startIndex) * 2), baseVertex);
  return Result::Ok;
}

Result Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  uint32_t n = VertexCount(type, primitiveCount);
  // Like Direct3D, drawing from user memory leaves stream 0 unset.
  stream_.reset();
  if (n == 0 || !vertices) return Result::Ok;
  if (!PrepareDraw(type, static_cast<const uint8_t*>(vertices), stride, n))
    return Result::InvalidCall;
  glDrawArrays(GlPrimitive(type), 0, GLsizei(n));
  return Result::Ok;
}

Result Device::Present() {
  // While a loss is simulated, nothing is presented.
  if (lostChecks_ >= 0) return Result::DeviceLost;
  ctx_->MakeCurrent();
  if (ctx_->HasWindow()) {
    // The only flip: window rows run bottom-up in GL.
    GLuint read = 0;
    // A temporary read framebuffer holds the back-buffer texture for the blit and is deleted
    // afterwards.
    glGenFramebuffers(1, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           backBuffer_->GetTexture()->GlName(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = GLint(params_.backBufferWidth), h = GLint(params_.backBufferHeight);
    if (params_.outputs.empty()) {
      // Swapping the destination's y ends (h to 0) flips the rows.
      glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
      const GLint window_h =
          GLint(params_.windowHeight ? params_.windowHeight : params_.backBufferHeight);
      for (const WindowRect& out : params_.outputs) {
        // Outputs are given with y measured down from the window top and are turned into GL's
        // bottom-up coordinates, top and bottom swapped to flip. With a window 600 high, y 100 and
        // height 200, the blit spans 500 down to 300.
        const GLint top = window_h - out.y, bottom = top - GLint(out.height);
        const bool same_size =
            out.width == params_.backBufferWidth && out.height == params_.backBufferHeight;
        glBlitFramebuffer(0, 0, w, h, out.x, top, out.x + GLint(out.width), bottom,
                          GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
      }
    }
    // Binding 0 to GL_FRAMEBUFFER clears both read and draw bindings; the next BindTargets binds
    // the device's framebuffer again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &read);
    ctx_->SwapBuffers();
  } else {
    glFlush();
  }
  return Result::Ok;
}

void Device::WaitIdle() {
  ctx_->MakeCurrent();
  glFinish();
}

Image Device::GetRenderTargetData(const SurfacePtr& surface) const {
  if (!surface) return {};
  ctx_->MakeCurrent();
  return surface->Read();
}

Image Device::ReadBackBuffer() const { return GetRenderTargetData(backBuffer_); }

// -1 means the device is not lost. A positive count is spent one check at a time, returning
// DeviceLost; at 0 the device reports DeviceNotReset until Reset. SimulateDeviceLoss(2) gives
// Lost, Lost, then NotReset.
Result Device::TestCooperativeLevel() {
  if (lostChecks_ < 0) return Result::Ok;
  if (lostChecks_ > 0) {
    --lostChecks_;
    return Result::DeviceLost;
  }
  return Result::DeviceNotReset;
}

// Refused while checks remain. A zero width or height keeps the current one, the back buffer is
// made again only when the size changes, and every state goes back to its default.
Result Device::Reset(const PresentParameters& params) {
  if (lostChecks_ > 0) return Result::DeviceLost;
  lostChecks_ = -1;
  ctx_->MakeCurrent();
  uint32_t w = params.backBufferWidth ? params.backBufferWidth : params_.backBufferWidth;
  uint32_t h = params.backBufferHeight ? params.backBufferHeight : params_.backBufferHeight;
  if (w != params_.backBufferWidth || h != params_.backBufferHeight) CreateBackBuffer(w, h);
  params_.outputs = params.outputs;
  params_.windowHeight = params.windowHeight;
  ResetStates();
  return Result::Ok;
}

// Negative counts become 0, which reports DeviceNotReset at the next check.
void Device::SimulateDeviceLoss(int lostChecks) { lostChecks_ = lostChecks < 0 ? 0 : lostChecks; }

size_t Device::LinkedProgramCount() const { return shaders_->LinkedCount(); }

}  // namespace gfx
