#pragma once
// gfx::Device: Direct3D 9 semantics for the subset the scene uses, on OpenGL 3.3 core.
//
// Every surface is stored top row first (Direct3D's row 0 is GL's row 0), so textures, render
// targets and the back buffer agree without flips; only presenting to a window flips once.
// Fixed-function state is turned into GLSL programs keyed by the states that change the code.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/format.h"
#include "platform/gfx/types.h"
#include "platform/image/image.h"
#include "platform/math/d3dx_math.h"

namespace gfx {

class GlContext;
class Device;
class Texture;
class Surface;
class ShaderCache;

using TexturePtr = std::shared_ptr<Texture>;
using SurfacePtr = std::shared_ptr<Surface>;

struct SurfaceDesc {
  Format format = Format::Unknown;
  enum class Type : uint8_t { None, Surface, Texture } type = Type::None;
  uint32_t usage = 0;
  Pool pool = Pool::Default;
  uint32_t multiSampleType = 0;
  uint32_t multiSampleQuality = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct LockedRect {
  uint8_t* bits = nullptr;
  size_t pitch = 0;
};

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  uint32_t Width(uint32_t level = 0) const { return MipExtent(width_, level); }
  uint32_t Height(uint32_t level = 0) const { return MipExtent(height_, level); }
  uint32_t LevelCount() const { return levels_; }
  Format GetFormat() const { return format_; }
  Pool GetPool() const { return pool_; }
  uint32_t Usage() const { return usage_; }
  SurfaceDesc GetLevelDesc(uint32_t level) const;

  // Lockable unless it is a render target. The rectangle points at a system-memory copy (at the
  // area's first texel when an area is given); UnlockRect sends the locked texels to the device.
  // An area must lie inside the level; a compressed level is always sent whole.
  bool LockRect(uint32_t level, LockedRect* out, const TexelRect* area = nullptr);
  void UnlockRect(uint32_t level);
  SurfacePtr GetSurfaceLevel(uint32_t level);

  // Texels of a level as they are now (render targets are read back from the device).
  Image ReadLevel(uint32_t level) const;
  // Replaces a level's texels (same size and format).
  void WriteLevel(uint32_t level, const std::vector<uint8_t>& texels);

  uint32_t GlName() const { return name_; }

 private:
  friend class Device;
  Texture(std::shared_ptr<GlContext> ctx, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
          Format format, Pool pool);
  void Upload(uint32_t level, const TexelRect& area);

  std::shared_ptr<GlContext> ctx_;
  uint32_t name_ = 0;
  uint32_t width_, height_, levels_, usage_;
  Format format_;
  Pool pool_;
  std::vector<std::vector<uint8_t>> shadow_;  // one copy per level, empty for render targets
  std::vector<bool> locked_;
  std::vector<TexelRect> lockedArea_;
};

// A level of a texture, the back buffer, or a depth-stencil surface.
class Surface {
 public:
  ~Surface();
  SurfaceDesc GetDesc() const;
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  const TexturePtr& GetTexture() const { return texture_; }
  uint32_t Level() const { return level_; }
  bool IsDepth() const { return depthBuffer_ != 0; }
  // Texels of a colour surface (A8R8G8B8 for the back buffer), top row first.
  Image Read() const;

 private:
  friend class Device;
  friend class Texture;
  Surface() = default;
  std::shared_ptr<GlContext> ctx_;
  TexturePtr texture_;
  uint32_t level_ = 0;
  uint32_t depthBuffer_ = 0;  // GL renderbuffer of a depth-stencil surface
  bool backBuffer_ = false;
  uint32_t width_ = 0, height_ = 0;
};

// Vertex or index data: a system-memory copy that Lock hands out and Unlock sends to the device.
class Buffer {
 public:
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  // offset and size 0 lock the whole buffer. Returns false (and *data null) when out of range.
  bool Lock(uint32_t offset, uint32_t size, void** data);
  void Unlock();
  uint32_t Size() const { return uint32_t(shadow_.size()); }
  uint32_t Fvf() const { return fvf_; }
  Pool GetPool() const { return pool_; }
  const uint8_t* Data() const { return shadow_.data(); }
  uint32_t GlName() const { return name_; }

 private:
  friend class Device;
  Buffer(std::shared_ptr<GlContext> ctx, uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool);
  std::shared_ptr<GlContext> ctx_;
  uint32_t name_ = 0;
  std::vector<uint8_t> shadow_;
  uint32_t fvf_;
  Pool pool_;
  bool locked_ = false;
  uint32_t lockOffset_ = 0, lockSize_ = 0;
};
using VertexBuffer = Buffer;
using IndexBuffer = Buffer;
using VertexBufferPtr = std::shared_ptr<Buffer>;
using IndexBufferPtr = std::shared_ptr<Buffer>;

struct VertexDeclaration {
  std::vector<VertexElement> elements;
};
using VertexDeclarationPtr = std::shared_ptr<VertexDeclaration>;

// What a program reads besides its inputs: named uniforms and samplers. Samplers are bound to
// texture stages in the order given.
struct ProgramUniform {
  std::string name;
  enum class Type : uint8_t { Float, Vec2, Vec3, Vec4, Mat4 } type = Type::Float;
  int count = 1;  // > 1 declares an array
};
struct ProgramInterface {
  std::vector<ProgramUniform> uniforms;
  std::vector<std::string> samplers;
  int constantRegisters = 0;  // declares `uniform vec4 c[n]` fed by Set*ShaderConstantF
};

// A vertex or pixel program standing in for an assembled shader or an effect pass.
// Vertex programs define `void vs_main()` reading a_position, a_normal, a_diffuse, a_specular,
// a_tex0..a_tex3 and writing oPos (Direct3D clip space), oD0, oD1, oT0..oT3.
// Pixel programs define `void ps_main()` reading iD0, iD1, iT0..iT3 and writing oC0.
class Program {
 public:
  enum class Stage : uint8_t { Vertex, Pixel };
  ~Program();
  Stage GetStage() const { return stage_; }
  const ProgramInterface& Interface() const { return iface_; }
  // Values of named uniforms, uploaded whenever the program draws.
  void SetUniform(const std::string& name, const float* values, int floats);
  uint64_t Id() const { return id_; }

 private:
  friend class Device;
  friend class ShaderCache;
  Program() = default;
  std::shared_ptr<GlContext> ctx_;
  Stage stage_ = Stage::Vertex;
  ProgramInterface iface_;
  uint32_t shader_ = 0;
  uint64_t id_ = 0;
  std::unordered_map<std::string, std::vector<float>> values_;
};
using ProgramPtr = std::shared_ptr<Program>;

// A rectangle of the window, top-left origin, in pixels.
struct WindowRect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

struct PresentParameters {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  // Where Present puts the frame: the whole back buffer scaled into each rectangle (one per
  // monitor). Empty: the window's top-left corner, unscaled.
  std::vector<WindowRect> outputs;
  // The window's height, for the flip into window rows; 0: the back buffer's.
  uint32_t windowHeight = 0;
  bool operator==(const PresentParameters&) const = default;
};

class Device {
 public:
  // A device drawing into an off-screen back buffer (EGL surfaceless context). Null when no
  // GL 3.3 context can be made.
  static std::shared_ptr<Device> CreateHeadless(uint32_t width, uint32_t height);
  // A device presenting into an X11 window (Display* and Window passed as opaque values).
  static std::shared_ptr<Device> CreateForX11Window(void* display, unsigned long window,
                                                    uint32_t width, uint32_t height);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // ---- resources ----
  TexturePtr CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           Format format, Pool pool);
  // A texture holding `image` (its levels as given), in the managed pool.
  TexturePtr CreateTextureFromImage(const Image& image, Pool pool = Pool::Managed);
  VertexBufferPtr CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool);
  IndexBufferPtr CreateIndexBuffer(uint32_t bytes, uint32_t usage, Pool pool);
  VertexDeclarationPtr CreateVertexDeclaration(std::vector<VertexElement> elements);
  // Null (and one line on standard error) when the GLSL does not compile.
  ProgramPtr CreateVertexShader(const std::string& source, ProgramInterface iface = {{}, {}, 96});
  ProgramPtr CreatePixelShader(const std::string& source,
                               ProgramInterface iface = {{}, {"s0", "s1", "s2", "s3"}, 8});

  // ---- state ----
  void SetRenderState(RenderState state, uint32_t value);
  uint32_t GetRenderState(RenderState state) const { return rs_[size_t(state)]; }
  void SetTextureStageState(int stage, StageState state, uint32_t value);
  uint32_t GetTextureStageState(int stage, StageState state) const;
  void SetSamplerState(int sampler, SamplerState state, uint32_t value);
  uint32_t GetSamplerState(int sampler, SamplerState state) const;
  void SetTexture(int stage, TexturePtr texture);
  const TexturePtr& GetTexture(int stage) const { return textures_[size_t(stage)]; }
  void SetTransform(TransformType type, const math::Matrix& m);
  const math::Matrix& GetTransform(TransformType type) const { return transforms_[size_t(type)]; }
  void SetLight(int index, const Light& light);
  void LightEnable(int index, bool enable);
  void SetMaterial(const Material& material);
  const Material& GetMaterial() const { return material_; }

  void SetFVF(uint32_t fvf);
  void SetVertexDeclaration(VertexDeclarationPtr decl);
  void SetStreamSource(int stream, VertexBufferPtr buffer, uint32_t offset, uint32_t stride);
  void SetIndices(IndexBufferPtr buffer);
  void SetVertexShader(ProgramPtr program);
  void SetPixelShader(ProgramPtr program);
  void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count);
  void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count);

  // ---- targets ----
  SurfacePtr GetBackBuffer() const { return backBuffer_; }
  SurfacePtr GetRenderTarget(int index) const;
  Result SetRenderTarget(int index, SurfacePtr surface);
  SurfacePtr GetDepthStencilSurface() const { return depthStencil_; }
  void SetDepthStencilSurface(SurfacePtr surface);

  // ---- drawing ----
  Result BeginScene();
  Result EndScene();
  Result Clear(uint32_t flags, Color color, float z, uint32_t stencil);
  Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);
  Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride);
  Result Present();
  // Blocks until the device has finished every draw issued so far.
  void WaitIdle();

  // Copies a render target into a lockable surface's texture level, as
  // GetRenderTargetData does; here simply returns the texels.
  Image GetRenderTargetData(const SurfacePtr& surface) const;
  // Back buffer as A8R8G8B8 texels, top row first.
  Image ReadBackBuffer() const;

  // ---- device loss ----
  Result TestCooperativeLevel();
  // Restores every state to its default (as a Direct3D reset does) and resizes the back buffer
  // when the parameters ask for a new size.
  Result Reset(const PresentParameters& params);
  // Test hook: the next Present reports the device lost; TestCooperativeLevel then answers
  // DeviceLost `lostChecks` times before it answers DeviceNotReset.
  void SimulateDeviceLoss(int lostChecks);

  PresentParameters GetPresentParameters() const { return params_; }
  // Number of distinct GLSL programs linked so far (for tests of the program cache).
  size_t LinkedProgramCount() const;

 private:
  Device();
  bool Init(std::shared_ptr<GlContext> ctx, uint32_t width, uint32_t height);
  void ResetStates();
  void CreateBackBuffer(uint32_t width, uint32_t height);
  void BindTargets();
  // Binds targets, program, uniforms, textures, raster state and vertex attributes for a draw
  // from stream 0, or from user memory when upData is given.
  bool PrepareDraw(PrimitiveType type, const uint8_t* upData, uint32_t upStride, uint32_t vertexCount);

  std::shared_ptr<GlContext> ctx_;
  std::unique_ptr<ShaderCache> shaders_;
  PresentParameters params_;
  SurfacePtr backBuffer_;
  SurfacePtr renderTarget_;
  SurfacePtr depthStencil_;
  SurfacePtr autoDepth_;
  uint32_t fbo_ = 0;
  uint32_t vao_ = 0;
  uint32_t upBuffer_ = 0;
  uint32_t samplers_[kMaxStages] = {};
  bool targetsDirty_ = true;
  bool inScene_ = false;
  int lostChecks_ = -1;  // -1: not lost
  bool presentLost_ = false;

  std::array<uint32_t, size_t(RenderState::Count)> rs_{};
  std::array<std::array<uint32_t, size_t(StageState::Count)>, kMaxStages> tss_{};
  std::array<std::array<uint32_t, size_t(SamplerState::Count)>, kMaxStages> ss_{};
  std::array<TexturePtr, kMaxStages> textures_;
  std::array<math::Matrix, 7> transforms_;
  Light light_;
  bool lightEnabled_ = false;
  Material material_;

  uint32_t fvf_ = 0;
  VertexDeclarationPtr decl_;
  VertexBufferPtr stream_;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
  IndexBufferPtr indices_;
  ProgramPtr vertexProgram_, pixelProgram_;
  std::array<float, 96 * 4> vsConst_{};
  std::array<float, 8 * 4> psConst_{};
};

}  // namespace gfx
