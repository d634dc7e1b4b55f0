// The device's resources: textures, surfaces, buffers and programs, and their creation.
#include <algorithm>

#include "platform/gfx/device.h"
#include "platform/gfx/device_gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/shader_gen.h"

namespace gfx {

// ---------------------------------------------------------------- Texture

Texture::Texture(std::shared_ptr<GlContext> ctx, uint32_t w, uint32_t h, uint32_t levels,
                 uint32_t usage, Format format, Pool pool)
    : ctx_(std::move(ctx)),
      width_(w),
      height_(h),
      levels_(levels),
      usage_(usage),
      format_(format),
      pool_(pool) {
  // The texture is bound on the transfer unit, so the bindings of the units that draws use stay as
  // they were.
  ctx_->MakeCurrent();
  glGenTextures(1, &name_);
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, name_);
  GlFormat gf = GlFormatOf(format_);
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gf.swizzle);
  // Capping the top level at levels_ - 1 keeps a texture with fewer levels than a full chain
  // complete; levels_ must be at least 1, which CreateTexture ensures.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
  // Every level gets storage with no data, so its contents are undefined until something is
  // written.
  for (uint32_t l = 0; l < levels_; ++l)
    glTexImage2D(GL_TEXTURE_2D, GLint(l), gf.internal, GLsizei(Width(l)), GLsizei(Height(l)), 0,
                 gf.format, gf.type, nullptr);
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

// The out-pointer is cleared first, so it is empty whenever the lock fails.
bool Texture::LockRect(uint32_t level, LockedRect* out, const TexelRect* area) {
  *out = {};
  // Render targets, compressed formats, a level that does not exist, or a second lock while one is
  // held all fail.
  if (level >= levels_ || (usage_ & usage::kRenderTarget) || IsCompressed(format_) ||
      lockedLevel_ >= 0)
    return false;
  const TexelRect whole{0, 0, Width(level), Height(level)};
  const TexelRect locked = area ? *area : whole;
  // Right and bottom are exclusive; an empty area, or one that reaches past the level, fails.
  if (locked.left >= locked.right || locked.top >= locked.bottom || locked.right > whole.right ||
      locked.bottom > whole.bottom) {
    return false;
  }
  // The whole level is read back, so the caller sees the texels as they are now; the lock fails if
  // the read gives nothing.
  Image current = ReadLevel(level);
  if (current.empty()) return false;
  lockCopy_ = std::move(current.levels[0]);
  lockedLevel_ = int(level);
  lockedArea_ = locked;
  out->pitch = RowPitch(format_, Width(level));
  // The pitch spans a full level row, so bits points into that row at the area's top-left texel.
  out->bits = lockCopy_.data() + locked.top * out->pitch + locked.left * TexelBytes(format_);
  return true;
}

void Texture::UnlockRect(uint32_t level) {
  // Unlocking a level that is not the locked one does nothing.
  if (lockedLevel_ != int(level)) return;
  const TexelRect& a = lockedArea_;
  // Only the locked area is sent, read from the full-width copy; the copy is then freed.
  Upload(level,
         lockCopy_.data() + a.top * RowPitch(format_, Width(level)) + a.left * TexelBytes(format_),
         a, Width(level));
  lockedLevel_ = -1;
  std::vector<uint8_t>().swap(lockCopy_);
}

void Texture::Upload(uint32_t level, const uint8_t* first, const TexelRect& area,
                     uint32_t rowTexels) {
  ctx_->MakeCurrent();
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, name_);
  // With an alignment of 1, GL adds no padding of its own to a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GlFormat gf = GlFormatOf(format_);
  const uint32_t w = Width(level), h = Height(level);
  if (IsCompressed(format_)) {
    // Compressed data is always taken as the whole level, whatever the area, and is decompressed
    // to A8R8G8B8 before upload.
    Image one{format_, w, h, {std::vector<uint8_t>(first, first + LevelBytes(format_, w, h))}};
    const Image argb = Decompress(one);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), gf.format, gf.type,
                    argb.levels[0].data());
    return;
  }
  // Only the area's rows and columns travel.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowTexels));
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), GLint(area.left), GLint(area.top),
                  GLsizei(area.right - area.left), GLsizei(area.bottom - area.top), gf.format,
                  gf.type, first);
  // Pixel-store state is global, so the row length goes back to 0 for the uploads that follow.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Each call makes a new Surface. It holds the texture through shared_from_this, so the texture
// must already be owned by a shared_ptr, and it stays alive as long as the surface does.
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

Image Texture::ReadLevel(uint32_t level) const {
  Image img;
  if (level >= levels_) return img;
  ctx_->MakeCurrent();
  img.width = Width(level);
  img.height = Height(level);
  // Compressed pictures live decompressed on the device.
  img.format = IsCompressed(format_) ? Format::A8R8G8B8 : format_;
  GlFormat gf = GlFormatOf(img.format);
  img.levels.emplace_back(LevelBytes(img.format, img.width, img.height));
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, name_);
  // An alignment of 1 packs the rows of the returned level with no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, GLint(level), gf.format, gf.type, img.levels[0].data());
  return img;
}

void Texture::WriteLevel(uint32_t level, const std::vector<uint8_t>& texels) {
  WriteLevel(level, texels.data(), texels.size());
}

void Texture::WriteLevel(uint32_t level, const void* texels, size_t bytes) {
  // The byte count must match the level exactly, or the write is dropped without notice.
  // Compressed formats are accepted here, because Upload decompresses them.
  if (level >= levels_ || bytes != LevelBytes(format_, Width(level), Height(level))) return;
  Upload(level, static_cast<const uint8_t*>(texels), TexelRect{0, 0, Width(level), Height(level)},
         Width(level));
}

void Texture::WriteRect(uint32_t level, const TexelRect& area, const void* texels) {
  if (level >= levels_ || IsCompressed(format_) || area.left >= area.right ||
      area.top >= area.bottom || area.right > Width(level) || area.bottom > Height(level))
    return;
  // The texels are packed at the area's width, one row after another.
  Upload(level, static_cast<const uint8_t*>(texels), area, area.right - area.left);
}

// ---------------------------------------------------------------- Surface

Surface::~Surface() {
  if (depthBuffer_) {
    ctx_->MakeCurrent();
    glDeleteRenderbuffers(1, &depthBuffer_);
  }
}

uint32_t Surface::DepthBuffer() {
  // Only depth surfaces get a renderbuffer. It is made once, with 24-bit depth and 8-bit stencil
  // at the surface's size, and the same name is returned after that; other surfaces return 0.
  if (!depth_ || depthBuffer_) return depthBuffer_;
  ctx_->MakeCurrent();
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width_), GLsizei(height_));
  return depthBuffer_;
}

SurfaceDesc Surface::GetDesc() const {
  SurfaceDesc d;
  d.width = width_;
  d.height = height_;
  d.type = SurfaceDesc::Type::Surface;
  if (depth_) {
    // A depth surface reports only its size and usage; its format and pool keep SurfaceDesc's
    // defaults.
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

Image Surface::Read() const { return texture_ ? texture_->ReadLevel(level_) : Image{}; }

// ---------------------------------------------------------------- Buffer

Buffer::Buffer(std::shared_ptr<GlContext> ctx, uint32_t bytes, uint32_t usage, uint32_t fvf,
               Pool pool)
    : ctx_(std::move(ctx)), shadow_(bytes, 0), fvf_(fvf), pool_(pool) {
  ctx_->MakeCurrent();
  glGenBuffers(1, &name_);
  // The copy-write target is used so that the vertex and index bindings that draws use are not
  // disturbed.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferData(GL_COPY_WRITE_BUFFER, bytes, shadow_.data(),
               (usage & usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

Buffer::~Buffer() {
  ctx_->MakeCurrent();
  glDeleteBuffers(1, &name_);
}

bool Buffer::Lock(uint32_t offset, uint32_t size, void** data) {
  *data = nullptr;
  if (locked_) return false;
  // Offset 0 with size 0 locks the whole buffer.
  if (offset == 0 && size == 0) size = Size();
  // The subtraction keeps the check from overflowing: with a size of 100, offset 60 and size 50
  // fail.
  if (offset > Size() || size > Size() - offset) return false;
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  *data = shadow_.data() + offset;
  return true;
}

void Buffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  ctx_->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  // Only the locked range is sent.
  glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
}

// ---------------------------------------------------------------- Program

Program::~Program() {
  if (shader_) {
    ctx_->MakeCurrent();
    glDeleteShader(shader_);
  }
}

void Program::SetUniform(const std::string& name, const float* values, int floats) {
  for (size_t i = 0; i < iface_.uniforms.size(); ++i) {
    // Names not in the interface are ignored.
    if (iface_.uniforms[i].name != name) continue;
    std::vector<float>& v = values_[i];
    // Storing the same values again does not bump valuesVersion_.
    if (v.size() == size_t(floats) && std::equal(v.begin(), v.end(), values)) return;
    v.assign(values, values + floats);
    ++valuesVersion_;
    return;
  }
}

// ---------------------------------------------------------------- creation

TexturePtr Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool) {
  if (width == 0 || height == 0 || width > kMaxImageExtent || height > kMaxImageExtent) {
    ReportOnce("texture not created", "size out of range");
    return nullptr;
  }
  // R8G8B8 is stored as X8R8G8B8, so data written later must be 4-byte X8R8G8B8 to pass
  // WriteLevel's size check.
  if (format == Format::R8G8B8) format = Format::X8R8G8B8;
  if (format == Format::Unknown) {
    ReportOnce("texture not created", "no format");
    return nullptr;
  }
  if ((usage & usage::kRenderTarget) &&
      (format != Format::A8R8G8B8 && format != Format::X8R8G8B8 &&
       format != Format::A32B32G32R32F)) {
    ReportOnce("texture not created", "render targets are 32-bit colour or four floats only");
    return nullptr;
  }
  uint32_t full = FullMipCount(width, height);
  // A level count of 0, or more than a full chain, gives the full chain.
  if (levels == 0 || levels > full) levels = full;
  return TexturePtr(new Texture(ctx_, width, height, levels, usage, format, pool));
}

TexturePtr Device::CreateTextureFromImage(const Image& image, Pool pool) {
  if (image.empty()) return nullptr;
  // Usage 0 makes the texture lockable. If the image has more levels than a full chain, the count
  // is clamped, so only the first LevelCount levels are written.
  TexturePtr t = CreateTexture(image.width, image.height, uint32_t(image.levels.size()), 0,
                               image.format, pool);
  if (!t) return nullptr;
  for (uint32_t l = 0; l < t->LevelCount(); ++l) t->WriteLevel(l, image.levels[l]);
  return t;
}

VertexBufferPtr Device::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf,
                                           Pool pool) {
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

ProgramPtr Device::CreateProgram(Program::Stage stage, const std::string& source,
                                 ProgramInterface iface) {
  ctx_->MakeCurrent();
  // Compilation happens in the shader cache; a failed compile returns null.
  uint32_t sh = shaders_->CompileCustom(stage == Program::Stage::Vertex, source, iface);
  if (!sh) return nullptr;
  ProgramPtr p(new Program);
  p->ctx_ = ctx_;
  p->stage_ = stage;
  // values_ is sized from iface before iface is moved away, one entry per uniform.
  p->values_.resize(iface.uniforms.size());
  p->iface_ = std::move(iface);
  p->shader_ = sh;
  p->id_ = shaders_->NextId();
  return p;
}

ProgramPtr Device::CreateVertexShader(const std::string& source, ProgramInterface iface) {
  return CreateProgram(Program::Stage::Vertex, source, std::move(iface));
}

ProgramPtr Device::CreatePixelShader(const std::string& source, ProgramInterface iface) {
  return CreateProgram(Program::Stage::Pixel, source, std::move(iface));
}

}  // namespace gfx
