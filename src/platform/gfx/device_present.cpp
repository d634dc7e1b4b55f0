// The device's life: creation on a context, the back buffer, presentation, loss and reset.
#include "platform/gfx/device.h"

#include <algorithm>

#include "platform/gfx/device_gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/shader_gen.h"

namespace gfx {

Device::Device() = default;

Device::~Device() {
  // A device whose Init never received a context owns no GL names, so there is nothing to delete.
  if (!ctx_) return;
  // Deletes act on the current context, so this device's context is made current before the shader
  // cache and the GL objects are released.
  ctx_->MakeCurrent();
  shaders_.reset();
  const GLuint fbos[3] = {fbo_, readFbo_, drawFbo_};
  glDeleteFramebuffers(3, fbos);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &upBuffer_);
  glDeleteSamplers(kMaxStages, samplers_);
  // The window sampler is created only when CopyWithQuad runs with a copy program, so it is
  // deleted only if it has a name.
  if (windowSampler_) glDeleteSamplers(1, &windowSampler_);
}

// Returns null if the surfaceless context cannot be made or if Init fails, for example on a zero
// width or height.
std::shared_ptr<Device> Device::CreateHeadless(uint32_t width, uint32_t height,
                                               const std::optional<Profile>& profile) {
  auto ctx = GlContext::CreateSurfaceless(profile);
  if (!ctx) return nullptr;
  std::shared_ptr<Device> d(new Device);
  if (!d->Init(std::move(ctx), width, height)) return nullptr;
  return d;
}

// Works like CreateHeadless, but on an X11 window; a context made earlier by PrepareForX11Window
// can be passed in and is handed to GlContext.
std::shared_ptr<Device> Device::CreateForX11Window(void* display, unsigned long window,
                                                   uint32_t width, uint32_t height,
                                                   const std::optional<Profile>& profile,
                                                   std::unique_ptr<PreparedX11Context> prepared) {
  auto ctx = GlContext::CreateForX11(display, window, profile, std::move(prepared));
  if (!ctx) return nullptr;
  std::shared_ptr<Device> d(new Device);
  if (!d->Init(std::move(ctx), width, height)) return nullptr;
  return d;
}

std::unique_ptr<PreparedX11Context> Device::PrepareForX11Window(void* display) {
  return GlContext::PrepareForX11(display);
}

// Reads the context's profile, so it needs a device on which Init has stored a context.
const Profile& Device::GetProfile() const { return ctx_->GetProfile(); }

// Rejects a zero-sized back buffer before it touches the context; the size given here is also the
// fixed presentation size, which later back buffers from Reset may differ from.
bool Device::Init(std::shared_ptr<GlContext> ctx, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  ctx_ = std::move(ctx);
  ctx_->MakeCurrent();
  shaders_ = std::make_unique<ShaderCache>();
  presentWidth_ = width;
  presentHeight_ = height;
  // CPU presentation starts as the profile asks; Present switches it off for good if the window
  // refuses the pixels.
  cpuPresent_ = ctx_->GetProfile().presentOnCpu;
  glGenFramebuffers(1, &fbo_);
  glGenFramebuffers(1, &readFbo_);
  glGenFramebuffers(1, &drawFbo_);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &upBuffer_);
  glGenSamplers(kMaxStages, samplers_);
  glBindVertexArray(vao_);
  // Each stage keeps its sampler object; only the sampler's parameters change.
  for (int i = 0; i < kMaxStages; ++i) glBindSampler(GLuint(i), samplers_[i]);
  // Transparent black is what Border addressing (GL_CLAMP_TO_BORDER in GlAddress) shows outside
  // the texture.
  const float border[4] = {0, 0, 0, 0};
  for (GLuint s : samplers_) glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
  // Lets the vertex program write the point size.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Surfaces are stored top row first, so a sprite's top-left is GL's lower-left.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  // Flat shading takes its colour from a triangle's first vertex, as in Direct3D.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  // What the context starts with, so the first draw sends only what differs.
  gl_.srcBlend = uint32_t(Blend::One);
  gl_.destBlend = uint32_t(Blend::Zero);
  gl_.depthFunc = uint32_t(Cmp::Less);
  gl_.cull = uint32_t(Cull::None);
  // The back buffer is built before ResetStates, which points renderTarget_ and depthStencil_ at
  // it and at the new depth surface.
  CreateBackBuffer(width, height);
  ResetStates();
  return true;
}

void Device::CreateBackBuffer(uint32_t width, uint32_t height) {
  params_.backBufferWidth = width;
  params_.backBufferHeight = height;
  // The colour buffer is a one-level A8R8G8B8 render-target texture; its level-0 surface is
  // flagged as the back buffer.
  TexturePtr color(
      new Texture(ctx_, width, height, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default));
  backBuffer_ = color->GetSurfaceLevel(0);
  backBuffer_->backBuffer_ = true;
  // The depth surface has no texture: Surface::DepthBuffer makes its renderbuffer at this size the
  // first time it is asked for.
  autoDepth_.reset(new Surface);
  autoDepth_->ctx_ = ctx_;
  autoDepth_->depth_ = true;
  autoDepth_->width_ = width;
  autoDepth_->height_ = height;
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  dirty_ |= kDirtyTargets;
  // A back buffer of the presentation size is shown as it is.
  if (width == presentWidth_ && height == presentHeight_) presented_.reset(), presentedImage_ = {};
}

Result Device::Present() {
  // lostChecks_ is -1 while the device works; any value of 0 or more, set by SimulateDeviceLoss,
  // refuses presentation until Reset.
  if (lostChecks_ >= 0) return Result::DeviceLost;
  ctx_->MakeCurrent();
  const Rect whole{0, 0, int32_t(params_.backBufferWidth), int32_t(params_.backBufferHeight)};
  const Rect shown{0, 0, int32_t(presentWidth_), int32_t(presentHeight_)};
  // A copy at the same size uses point sampling so it stays sharp; scaling, say 640x480 into
  // 1280x960, is filtered linearly.
  const TexFilter filter = whole == shown ? TexFilter::Point : TexFilter::Linear;
  if (ctx_->HasWindow()) {
    if (cpuPresent_) {
      // If PutImage fails, the GPU path below shows this same frame.
      if (PresentWithCpu()) return Result::Ok;
      cpuPresent_ = false;  // the window cannot take our pixels: GL shows them from now on
    }
    // The only flip: window rows run bottom-up in GL.
    if (params_.outputs.empty()) {
      // With no outputs, the whole back buffer fills the presentation rectangle of the window's
      // framebuffer.
      CopyWithQuad(nullptr, whole, shown, filter);
    } else {
      // One picture per monitor, each scaled to its own rectangle of the window.
      const int32_t windowHeight =
          int32_t(params_.windowHeight ? params_.windowHeight : presentHeight_);
      for (const WindowRect& out : params_.outputs) {
        // out.y counts from the window's top, while GL counts from its bottom. In a 1080-row
        // window, an output at y 100 that is 500 rows high becomes rows 480 to 980.
        const int32_t bottom = windowHeight - out.y;
        const Rect to{out.x, bottom - int32_t(out.height), out.x + int32_t(out.width), bottom};
        // whole starts at 0, so its right and bottom are the back buffer's width and height.
        const bool sameSize = to.Width() == whole.right && to.Height() == whole.bottom;
        CopyWithQuad(nullptr, whole, to, sameSize ? TexFilter::Point : TexFilter::Linear);
      }
    }
    ctx_->SwapBuffers();
    return Result::Ok;
  }
  // Without a window and with matching sizes, nothing is copied: ReadPresented then reads the back
  // buffer itself.
  if (!(whole == shown)) {
    if (cpuPresent_) {
      // The CPU path keeps the scaled picture in presentedImage_, so the GPU copy is dropped;
      // without a window PresentWithCpu always succeeds.
      presented_.reset();
      PresentWithCpu();
      return Result::Ok;
    }
    // The CPU picture is cleared so that ReadPresented takes presented_.
    presentedImage_ = {};
    // The scaled texture is made once and kept between frames; CreateBackBuffer drops it when the
    // sizes match again.
    if (!presented_)
      presented_.reset(new Texture(ctx_, presentWidth_, presentHeight_, 1, usage::kRenderTarget,
                                   Format::A8R8G8B8, Pool::Default));
    CopyWithQuad(presented_.get(), whole, shown, filter);
  }
  // Sends the queued commands without waiting; WaitIdle is the call that waits.
  glFlush();
  return Result::Ok;
}

// Rows put into the window at a time: the strip's buffer stays small whatever the screen.
constexpr uint32_t kStripRows = 64;

bool Device::PresentWithCpu() {
  const TexturePtr& frame = backBuffer_->GetTexture();
  const uint32_t w = frame->Width(), h = frame->Height();
  std::vector<WindowRect> outputs = params_.outputs;
  // With no outputs set, a single output covers the presentation size at the window's origin.
  if (outputs.empty()) outputs.push_back({0, 0, presentWidth_, presentHeight_});
  // Scaling is needed when there is no window, or when any output differs from the frame's size.
  const bool scaled = !ctx_->HasWindow() || std::any_of(outputs.begin(), outputs.end(),
                                                        [&](const WindowRect& out) {
                                                          return out.width != w || out.height != h;
                                                        });
  // Scaling reads the whole frame; a frame shown at its own size is read a strip at a time.
  if (scaled) {
    // The whole frame is read as 4 BGRA bytes per texel; a 1920x1080 frame takes 8,294,400 bytes.
    cpuFrame_.resize(size_t(w) * h * 4);
    const GlFormat gf = GlFormatOf(Format::A8R8G8B8);
    glActiveTexture(kTransferUnit);
    glBindTexture(GL_TEXTURE_2D, frame->GlName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, gf.format, gf.type, cpuFrame_.data());
  } else {
    // Swapping with an empty vector frees the memory; clear would keep it.
    std::vector<uint8_t>().swap(cpuFrame_);
  }
  // The scaler writes the presentation-sized picture that ReadPresented returns, so this path
  // cannot fail.
  if (!ctx_->HasWindow()) {
    presentedImage_.format = Format::A8R8G8B8;
    presentedImage_.width = presentWidth_;
    presentedImage_.height = presentHeight_;
    presentedImage_.levels.resize(1);
    presentedImage_.levels[0].resize(size_t(presentWidth_) * presentHeight_ * 4);
    scaler_.Scale(cpuFrame_.data(), w, h, presentedImage_.levels[0].data(), presentWidth_,
                  presentHeight_);
    return true;
  }
  if (!scaled) {
    // The frame is attached to the read framebuffer so that glReadPixels can take it a strip at a
    // time.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           frame->GlName(), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.framebuffer = ~0u;  // the next target binding sends it again
  }
  bool shown = true;
  for (const WindowRect& out : outputs) {
    // One strip holds at most 64 rows of this output: 1920 wide takes 491,520 bytes.
    cpuStrip_.resize(size_t(out.width) * std::min(kStripRows, out.height) * 4);
    for (uint32_t row = 0; shown && row < out.height; row += kStripRows) {
      // The last strip may be shorter: 1080 rows make 16 full strips and one of 56.
      const uint32_t rows = std::min(kStripRows, out.height - row);
      // Texture rows, top first, are the frame buffer's rows from its bottom: no flip.
      if (!scaled)
        glReadPixels(0, GLint(row), GLsizei(w), GLsizei(rows), GL_BGRA, GL_UNSIGNED_BYTE,
                     cpuStrip_.data());
      else
        scaler_.Scale(cpuFrame_.data(), w, h, cpuStrip_.data(), out.width, out.height, row, rows);
      // A failed PutImage stops this output and, through shown, every output after it.
      shown = ctx_->PutImage(cpuStrip_.data(), out.width, rows, out.x, out.y + int32_t(row));
    }
  }
  // Detaching the frame leaves no texture attached to the read framebuffer.
  if (!scaled)
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return shown;
}

// The source is always the back buffer's texture; a null dest draws into the window's framebuffer
// 0, and any other dest into that texture through drawFbo_.
void Device::CopyWithQuad(const Texture* dest, const Rect& from, const Rect& to,
                          TexFilter filter) {
  const uint32_t program = shaders_->WindowCopy();
  if (!program) {  // the driver's blit does the same, only slower to start
    // Without a copy program, Blit copies the same rectangles with the same filter.
    Blit(backBuffer_, from, dest, 0, to, !dest, filter);
    return;
  }
  ctx_->MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, dest ? drawFbo_ : 0);
  if (dest)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dest->GlName(), 0);
  // ~0u matches no framebuffer name, so the next target binding sends its framebuffer again.
  gl_.framebuffer = ~0u;
  glViewport(to.left, to.top, to.Width(), to.Height());
  gl_.viewportW = gl_.viewportH = 0;  // the next target binding sets the viewport again
  // Straight onto the window: what this changes is written down, so the next draw sets back
  // what it needs.
  if (gl_.blend) glDisable(GL_BLEND), gl_.blend = false;
  if (gl_.depthTest) glDisable(GL_DEPTH_TEST), gl_.depthTest = false;
  if (gl_.scissor) glDisable(GL_SCISSOR_TEST), gl_.scissor = false;
  if (gl_.cull != uint32_t(Cull::None)) glDisable(GL_CULL_FACE), gl_.cull = uint32_t(Cull::None);
  if (gl_.colorMask != 0xF) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE), gl_.colorMask = 0xF;
  dirty_ |= kDirtyRaster;
  if (gl_.program != program) glUseProgram(program), gl_.program = program;
  const TexturePtr& frame = backBuffer_->GetTexture();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame->GlName());
  // Recording the frame as stage 0's texture and marking textures dirty makes the next draw bind
  // its own texture again.
  gl_.textures[0] = frame;
  dirty_ |= kDirtyTextures;
  // Made on first use and clamped to the edge, so filtering at the borders does not pull in texels
  // from the opposite side.
  if (!windowSampler_) {
    glGenSamplers(1, &windowSampler_);
    glSamplerParameteri(windowSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(windowSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Point maps to nearest; Linear and any later filter map to linear.
  const GLint f = filter >= TexFilter::Linear ? GL_LINEAR : GL_NEAREST;
  glSamplerParameteri(windowSampler_, GL_TEXTURE_MIN_FILTER, f);
  glSamplerParameteri(windowSampler_, GL_TEXTURE_MAG_FILTER, f);
  glBindSampler(0, windowSampler_);
  const float w = float(frame->Width()), h = float(frame->Height());
  // A texture keeps its top row first, at GL's bottom: no flip.
  const float top = float(dest ? from.bottom : from.top) / h;
  // For a texture target the rows are swapped: copying rows 0 to 600 of a 600-row frame gives top
  // 0 and bottom 1 to the window, but top 1 and bottom 0 to a texture.
  const float bottom = float(dest ? from.top : from.bottom) / h;
  glUniform4f(shaders_->WindowCopyFrom(), float(from.left) / w, top,
              float(from.right) / w, bottom);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Stage 0 goes back to its own sampler object, which Init bound and SetSamplerState's values are
  // meant for.
  glBindSampler(0, samplers_[0]);
  // Detaching dest leaves no texture attached to the draw framebuffer.
  if (dest) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  ++stats_.copies;
}

void Device::WaitIdle() {
  ctx_->MakeCurrent();
  // Blocks until every command already sent has finished.
  glFinish();
}

Image Device::GetRenderTargetData(const SurfacePtr& surface) const {
  // A null surface gives an empty Image; so does a depth surface, because Surface::Read needs a
  // texture.
  if (!surface) return {};
  ctx_->MakeCurrent();
  return surface->Read();
}

Image Device::ReadBackBuffer() const { return GetRenderTargetData(backBuffer_); }

Image Device::ReadPresented() const {
  // The order follows Present: the CPU picture first, then the scaled GPU texture, then, when
  // nothing was scaled, the back buffer.
  if (!presentedImage_.empty()) return presentedImage_;
  if (!presented_) return ReadBackBuffer();
  ctx_->MakeCurrent();
  return presented_->ReadLevel(0);
}

Result Device::TestCooperativeLevel() {
  // -1 means working. A positive count reports DeviceLost once per call while it counts down, and
  // 0 reports DeviceNotReset until Reset. SimulateDeviceLoss(2) gives Lost, Lost, then NotReset.
  if (lostChecks_ < 0) return Result::Ok;
  if (lostChecks_ > 0) {
    --lostChecks_;
    return Result::DeviceLost;
  }
  return Result::DeviceNotReset;
}

Result Device::Reset(const PresentParameters& params) {
  // Reset is refused while the loss is still counting down, but it is accepted on a working
  // device.
  if (lostChecks_ > 0) return Result::DeviceLost;
  lostChecks_ = -1;
  ctx_->MakeCurrent();
  // A width or height of zero keeps the current size; the back buffer is built again only when the
  // size changes.
  uint32_t w = params.backBufferWidth ? params.backBufferWidth : params_.backBufferWidth;
  uint32_t h = params.backBufferHeight ? params.backBufferHeight : params_.backBufferHeight;
  if (w != params_.backBufferWidth || h != params_.backBufferHeight) CreateBackBuffer(w, h);
  params_.outputs = params.outputs;
  params_.windowHeight = params.windowHeight;
  // Every render state, texture and binding goes back to its default, whether or not the size
  // changed.
  ResetStates();
  return Result::Ok;
}

// A negative count is clamped to 0, so the device reports DeviceNotReset at once.
void Device::SimulateDeviceLoss(int lostChecks) { lostChecks_ = lostChecks < 0 ? 0 : lostChecks; }

size_t Device::LinkedProgramCount() const { return shaders_->LinkedCount(); }

}  // namespace gfx
