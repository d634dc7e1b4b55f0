#pragma once
// gfx::Device: Direct3D 9 semantics for the subset the scene uses, on OpenGL 3.3 core.
//
// Every surface is stored top row first (Direct3D's row 0 is GL's row 0), so textures, render
// targets and the back buffer agree without flips; only presenting to a window flips once.
// Fixed-function state is turned into GLSL programs keyed by the states that change the code.
//
// The device does only what changed: state setters record values and dirty bits; a draw rebuilds
// the program key only when a state that changes the code moved, uploads a uniform group only
// when its value changed since that program last saw it, and rebinds textures, raster state and
// vertex inputs only when they differ from what the GL context holds. Stats() counts the GL work
// actually done, so tests can check that redundant work is skipped.
//
// The implementation is split by topic: device_resources.cpp (textures, surfaces, buffers,
// programs), device_state.cpp (state setters), device_draw.cpp (targets, clears, draws, copies),
// device_present.cpp (creation, presentation, loss and reset).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/cpu_scale.h"
#include "platform/gfx/format.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/profile.h"
#include "platform/gfx/types.h"
#include "platform/image/image.h"
#include "platform/math/d3dx_math.h"

namespace gfx {

class GlContext;
class Device;
class Texture;
class Surface;
class ShaderCache;
struct LinkedProgram;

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

// A texture lives on the device only: no copy of its texels is kept in memory (GL textures
// survive a reset here, so nothing has to be restored from one).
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

  // Lockable unless it is a render target or compressed. The rectangle points at a copy of the
  // level read from the device for the time of the lock (at the area's first texel when an area
  // is given; rows keep the level's pitch); UnlockRect sends the locked texels back and frees it.
  // An area must lie inside the level.
  bool LockRect(uint32_t level, LockedRect* out, const TexelRect* area = nullptr);
  void UnlockRect(uint32_t level);
  SurfacePtr GetSurfaceLevel(uint32_t level);

  // Texels of a level as the device holds them (compressed levels come back as A8R8G8B8).
  Image ReadLevel(uint32_t level) const;
  // Replaces a level's texels (same size and format).
  void WriteLevel(uint32_t level, const std::vector<uint8_t>& texels);
  void WriteLevel(uint32_t level, const void* texels, size_t bytes);
  // Replaces the texels of an area inside a level; `texels` holds its rows packed (not for
  // compressed formats).
  void WriteRect(uint32_t level, const TexelRect& area, const void* texels);

  uint32_t GlName() const { return name_; }

 private:
  friend class Device;
  Texture(std::shared_ptr<GlContext> ctx, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
          Format format, Pool pool);
  // Sends an area of a level; `first` is its first texel, its rows `rowTexels` apart (a whole
  // level for compressed formats).
  void Upload(uint32_t level, const uint8_t* first, const TexelRect& area, uint32_t rowTexels);

  std::shared_ptr<GlContext> ctx_;
  uint32_t name_ = 0;
  uint32_t width_, height_, levels_, usage_;
  Format format_;
  Pool pool_;
  // The level being locked, its texels and the locked area while the lock lasts.
  int lockedLevel_ = -1;
  std::vector<uint8_t> lockCopy_;
  TexelRect lockedArea_;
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
  bool IsDepth() const { return depth_; }
  // Texels of a colour surface (A8R8G8B8 for the back buffer), top row first.
  Image Read() const;

 private:
  friend class Device;
  friend class Texture;
  Surface() = default;
  // The depth buffer's storage, made the first time a draw or clear needs it.
  uint32_t DepthBuffer();
  std::shared_ptr<GlContext> ctx_;
  TexturePtr texture_;
  uint32_t level_ = 0;
  bool depth_ = false;
  uint32_t depthBuffer_ = 0;  // GL renderbuffer of a depth-stencil surface, 0 until needed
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

// What a program reads besides its inputs: named uniforms and samplers. Sampler i reads texture
// stage i; an empty name leaves that stage to the other program of the pair (a vertex program
// reading stage 1 while the pixel stage samples stage 0 lists {"", "name"}).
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
// a_tex0..a_tex3 (and gl_VertexID) and writing oPos (Direct3D clip space), oD0, oD1, oT0..oT3.
// Pixel programs define `void ps_main()` reading iD0, iD1, iT0..iT3 and writing oC0.
class Program {
 public:
  enum class Stage : uint8_t { Vertex, Pixel };
  ~Program();
  Stage GetStage() const { return stage_; }
  const ProgramInterface& Interface() const { return iface_; }
  // Values of named uniforms, sent to the device the next time the program draws after they
  // changed. Unknown names are ignored.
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
  std::vector<std::vector<float>> values_;  // per uniform of the interface
  uint64_t valuesVersion_ = 1;              // changes whenever a value does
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

// GL work the device actually did since the last ResetStats.
struct DeviceStats {
  uint64_t draws = 0;
  uint64_t programBinds = 0;
  uint64_t uniformUploads = 0;  // uniform groups sent
  uint64_t textureBinds = 0;
  uint64_t rasterChanges = 0;  // blend, colour mask, depth, cull or scissor calls
  uint64_t vertexSetups = 0;   // vertex attribute layouts specified
  uint64_t clears = 0;
  uint64_t copies = 0;  // StretchRect and presentation blits
};

class Device {
 public:
  // A device drawing into an off-screen back buffer (EGL surfaceless context). Null when no
  // GL 3.3 context can be made. Without a profile it takes its renderer's.
  static std::shared_ptr<Device> CreateHeadless(uint32_t width, uint32_t height,
                                                const std::optional<Profile>& profile = {});
  // A device presenting into an X11 window (Display* and Window passed as opaque values), on
  // the context prepared for its display when there is one.
  static std::shared_ptr<Device> CreateForX11Window(
      void* display, unsigned long window, uint32_t width, uint32_t height,
      const std::optional<Profile>& profile = {},
      std::unique_ptr<PreparedX11Context> prepared = nullptr);
  // Sets the GL driver up for that display ahead of the window's device (on any thread, while
  // nothing else uses the display): the slow part of CreateForX11Window.
  static std::unique_ptr<PreparedX11Context> PrepareForX11Window(void* display);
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
  // Pixels outside the rectangle are left alone while ScissorTestEnable is on.
  void SetScissorRect(const Rect& rect);
  const Rect& GetScissorRect() const { return scissor_; }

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
  // Copies a rectangle of one colour surface into a rectangle of a render-target surface,
  // scaled with the filter when the sizes differ (null rectangles: the whole surface).
  Result StretchRect(const SurfacePtr& source, const Rect* sourceRect, const SurfacePtr& dest,
                     const Rect* destRect, TexFilter filter);
  // Shows the back buffer: scaled to the window with linear filtering when it is smaller than
  // the window (a headless device scales into its presentation surface instead).
  Result Present();
  // Whether Present reads the frame back and copies or scales it on the CPU (into the window
  // through X) instead of drawing it with GL: as the profile says at first. Either way the same
  // pixels, within one level.
  void PresentOnCpu(bool on) { cpuPresent_ = on; }
  // What is cheap and what is dear on this device's renderer, chosen when it was made.
  const Profile& GetProfile() const;
  // Blocks until the device has finished every draw issued so far.
  void WaitIdle();

  // Copies a render target into a lockable surface's texture level, as
  // GetRenderTargetData does; here simply returns the texels.
  Image GetRenderTargetData(const SurfacePtr& surface) const;
  // Back buffer as A8R8G8B8 texels, top row first.
  Image ReadBackBuffer() const;
  // What the last Present showed, at the presentation size (the window's, or the size the
  // device was made with), as A8R8G8B8 texels, top row first.
  Image ReadPresented() const;

  // ---- device loss ----
  Result TestCooperativeLevel();
  // Restores every state to its default (as a Direct3D reset does) and resizes the back buffer
  // when the parameters ask for a new size; the presentation size stays.
  Result Reset(const PresentParameters& params);
  // Test hook: the next Present reports the device lost; TestCooperativeLevel then answers
  // DeviceLost `lostChecks` times before it answers DeviceNotReset.
  void SimulateDeviceLoss(int lostChecks);

  PresentParameters GetPresentParameters() const { return params_; }
  // Number of distinct GLSL programs linked so far (for tests of the program cache).
  size_t LinkedProgramCount() const;
  const DeviceStats& Stats() const { return stats_; }
  void ResetStats() { stats_ = {}; }

 private:
  // Uniform groups, each with a version that changes with its values.
  enum Group : uint8_t {
    kTransforms,
    kLighting,
    kStageValues,
    kViewport,
    kVsConst,
    kPsConst,
    kGroups
  };
  // Dirty bits of the GL state a draw binds.
  enum Dirty : uint32_t {
    kDirtyKey = 1u << 0,  // something that changes the generated code
    kDirtyRaster = 1u << 1,
    kDirtyTextures = 1u << 2,
    kDirtySamplers = 1u << 3,
    kDirtyVertices = 1u << 4,  // layout, stream or offsets
    kDirtyTargets = 1u << 5,
  };
  // Attribute placement of one vertex layout.
  struct Attr {
    int offset = -1;
    int comps = 0;
    bool bgra = false;
    bool operator==(const Attr&) const = default;
  };
  struct Layout {
    bool pretransformed = false;
    Attr pos, normal, diffuse, specular, tex[4];
    uint32_t size = 0;
    bool operator==(const Layout&) const = default;
  };
  // What the context holds, so unchanged state is not sent again.
  struct GlState {
    uint32_t program = 0;
    TexturePtr textures[kMaxStages];  // held so a name cannot be reused while it is bound
    bool blend = false;
    uint32_t srcBlend = 0, destBlend = 0;
    uint32_t colorMask = 0xF;
    bool depthTest = false, depthMask = true;
    uint32_t depthFunc = 0;
    uint32_t cull = 0;  // Cull value
    bool scissor = false;
    Rect scissorRect{-1, -1, -1, -1};
    const Buffer* arrayBuffer = nullptr;
    VertexBufferPtr arrayBufferRef;
    IndexBufferPtr elementBuffer;
    Layout attribs;
    uint32_t attribStride = 0;
    size_t attribBase = 0;
    bool attribsValid = false;
    uint32_t framebuffer = 0;
    uint32_t viewportW = 0, viewportH = 0;
  };

  Device();
  ProgramPtr CreateProgram(Program::Stage stage, const std::string& source, ProgramInterface iface);
  bool Init(std::shared_ptr<GlContext> ctx, uint32_t width, uint32_t height);
  void ResetStates();
  void CreateBackBuffer(uint32_t width, uint32_t height);
  static Layout LayoutFromFvf(uint32_t code);
  static Layout LayoutFromDecl(const VertexDeclaration& decl);
  void Touch(Group g) { ++versions_[g]; }
  void BindTargets(bool needDepth);
  // Binds targets, program, uniforms, textures, raster state and vertex attributes for a draw
  // from stream 0, or from user memory when upData is given; only what changed.
  bool PrepareDraw(PrimitiveType type, const uint8_t* upData, uint32_t upStride,
                   uint32_t vertexCount);
  LinkedProgram* CurrentProgram(PrimitiveType type);
  void UploadUniforms(LinkedProgram& lp);
  void BindTextures();
  void ApplySamplers();
  void ApplyRaster();
  bool BindVertexInput(const uint8_t* upData, uint32_t upStride, uint32_t vertexCount);
  // Copies `from` of the source into `to` of a texture level, or of the window when dest is null.
  void Blit(const SurfacePtr& source, const Rect& from, const Texture* dest, uint32_t destLevel,
            const Rect& to, bool flip, TexFilter filter);
  // Shows `from` of the back buffer in `to` of the window (GL's window coordinates, rows bottom
  // up), or of the presented picture when dest is given, with a quad of our own program rather
  // than a blit: the driver's blit program is built anew in every run (a large part of the first
  // frame in software; README, Benchmarks), ours comes from the shader cache; and its quad
  // scales a little cheaper.
  void CopyWithQuad(const Texture* dest, const Rect& from, const Rect& to, TexFilter filter);
  // Present's CPU way: the back buffer read back and put into the window through X, each
  // monitor's rectangle a strip at a time, scaled where it differs from the back buffer; or,
  // headless, scaled into presentedImage_. False when the window cannot take our pixels.
  bool PresentWithCpu();

  std::shared_ptr<GlContext> ctx_;
  std::unique_ptr<ShaderCache> shaders_;
  PresentParameters params_;
  uint32_t presentWidth_ = 0, presentHeight_ = 0;
  SurfacePtr backBuffer_;
  SurfacePtr renderTarget_;
  SurfacePtr depthStencil_;
  SurfacePtr autoDepth_;
  TexturePtr presented_;  // headless presentation surface when the back buffer is scaled
  bool cpuPresent_ = false;
  std::vector<uint8_t> cpuFrame_;  // the whole frame read back, when it is shown scaled
  std::vector<uint8_t> cpuStrip_;  // rows of the window on their way to X
  LinearScaler scaler_;
  Image presentedImage_;  // headless, what a scaled Present showed on the CPU way
  uint32_t fbo_ = 0, readFbo_ = 0, drawFbo_ = 0;
  uint32_t vao_ = 0;
  uint32_t upBuffer_ = 0;
  uint32_t samplers_[kMaxStages] = {};
  uint32_t windowSampler_ = 0;  // the window copy's, on unit 0 while it draws
  TexturePtr attachedColour_;
  uint32_t attachedLevel_ = 0;
  uint32_t attachedDepth_ = 0;
  bool inScene_ = false;
  int lostChecks_ = -1;  // -1: not lost

  std::array<uint32_t, size_t(RenderState::Count)> rs_{};
  std::array<std::array<uint32_t, size_t(StageState::Count)>, kMaxStages> tss_{};
  std::array<std::array<uint32_t, size_t(SamplerState::Count)>, kMaxStages> ss_{};
  std::array<TexturePtr, kMaxStages> textures_;
  std::array<math::Matrix, 7> transforms_;
  Light light_;
  bool lightEnabled_ = false;
  Material material_;
  Rect scissor_;

  uint32_t fvf_ = 0;
  VertexDeclarationPtr decl_;
  Layout layout_;
  VertexBufferPtr stream_;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
  IndexBufferPtr indices_;
  ProgramPtr vertexProgram_, pixelProgram_;
  std::array<float, 96 * 4> vsConst_{};
  std::array<float, 8 * 4> psConst_{};

  uint32_t dirty_ = ~0u;
  uint32_t dirtySamplers_ = (1u << kMaxStages) - 1;
  std::array<uint64_t, kGroups> versions_{};
  LinkedProgram* program_ = nullptr;  // for the current key
  bool programForPoints_ = false;     // the key above was made for a point list
  GlState gl_;
  DeviceStats stats_;
};

}  // namespace gfx
