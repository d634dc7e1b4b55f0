#include "platform/gfx/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace gfx {

void ReportOnce(const char* what, const char* detail) {
  static std::set<std::string> seen;
  std::string line = std::string(what) + (detail ? std::string(": ") + detail : std::string());
  if (seen.insert(line).second) std::fprintf(stderr, "gfx: %s\n", line.c_str());
}

namespace {

EGLDisplay InitDisplay(EGLenum platform, void* native) {
  EGLDisplay d = eglGetPlatformDisplayEXT(platform, native, nullptr);
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
  return d;
}

EGLContext CreateCoreContext(EGLDisplay d, EGLConfig config) {
  if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  // clang-format off
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                            EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  // clang-format on
  return eglCreateContext(d, config, EGL_NO_CONTEXT, attribs);
}

}  // namespace

std::shared_ptr<GlContext> GlContext::CreateSurfaceless() {
  static EGLDisplay display = InitDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) {
    ReportOnce("no surfaceless EGL display");
    return nullptr;
  }
  EGLContext ctx = CreateCoreContext(display, EGL_NO_CONFIG_KHR);
  if (ctx == EGL_NO_CONTEXT) {
    ReportOnce("cannot create an OpenGL 3.3 core context");
    return nullptr;
  }
  std::shared_ptr<GlContext> c(new GlContext);
  c->display_ = display;
  c->context_ = ctx;
  c->MakeCurrent();
  return c;
}

namespace {

// A window context's display, configuration and context, made before its window exists.
struct X11Setup {
  void* native = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
};

std::mutex preparedMutex;
X11Setup prepared;

bool SetUpX11(void* nativeDisplay, X11Setup* out) {
  EGLDisplay display = InitDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay);
  if (display == EGL_NO_DISPLAY) {
    ReportOnce("no EGL display for the X server");
    return false;
  }
  // clang-format off
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8,
                                  EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  // clang-format on
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
    ReportOnce("no EGL window configuration");
    return false;
  }
  EGLContext ctx = CreateCoreContext(display, config);
  if (ctx == EGL_NO_CONTEXT) {
    ReportOnce("cannot create an OpenGL 3.3 core context");
    return false;
  }
  *out = {nativeDisplay, display, config, ctx};
  return true;
}

}  // namespace

void GlContext::PrepareForX11(void* nativeDisplay) {
  X11Setup setup;
  if (!SetUpX11(nativeDisplay, &setup)) return;
  std::lock_guard<std::mutex> lock(preparedMutex);
  if (prepared.context != EGL_NO_CONTEXT) eglDestroyContext(prepared.display, prepared.context);
  prepared = setup;
}

std::shared_ptr<GlContext> GlContext::CreateForX11(void* nativeDisplay, unsigned long window) {
  X11Setup setup;
  {
    std::lock_guard<std::mutex> lock(preparedMutex);
    if (prepared.native == nativeDisplay) setup = std::exchange(prepared, X11Setup{});
  }
  if (setup.context == EGL_NO_CONTEXT && !SetUpX11(nativeDisplay, &setup)) return nullptr;
  // The API is chosen per thread: the context may have been made on another one.
  eglBindAPI(EGL_OPENGL_API);
  EGLNativeWindowType native = static_cast<EGLNativeWindowType>(window);
  EGLSurface surface = eglCreateWindowSurface(setup.display, setup.config, native, nullptr);
  if (surface == EGL_NO_SURFACE) {
    eglDestroyContext(setup.display, setup.context);
    ReportOnce("cannot create an EGL window surface");
    return nullptr;
  }
  std::shared_ptr<GlContext> c(new GlContext);
  c->display_ = setup.display;
  c->context_ = setup.context;
  c->surface_ = surface;
  c->MakeCurrent();
  return c;
}

namespace {
// The context this thread last made current, by serial number (never reused, unlike an
// address). Asking EGL instead costs a system call each time: the vendor-neutral dispatcher
// checks for a fork on every call, and the device asks before nearly every GL call.
thread_local uint64_t tCurrent = 0;
std::atomic<uint64_t> gNextSerial{1};
}  // namespace

GlContext::GlContext() : serial_(gNextSerial++) {}

GlContext::~GlContext() {
  if (tCurrent == serial_ || eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = 0;
  }
  if (surface_) eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
}

void GlContext::MakeCurrent() {
  if (tCurrent == serial_) return;
  tCurrent = eglMakeCurrent(display_, surface_, surface_, context_) ? serial_ : 0;
}

void GlContext::SwapBuffers() {
  if (surface_) eglSwapBuffers(display_, surface_);
}

}  // namespace gfx
