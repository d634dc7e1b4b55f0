#include "platform/gfx/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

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
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                            EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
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

std::shared_ptr<GlContext> GlContext::CreateForX11(void* nativeDisplay, unsigned long window) {
  EGLDisplay display = InitDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay);
  if (display == EGL_NO_DISPLAY) {
    ReportOnce("no EGL display for the X server");
    return nullptr;
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8,
                                  EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
    ReportOnce("no EGL window configuration");
    return nullptr;
  }
  EGLNativeWindowType native = static_cast<EGLNativeWindowType>(window);
  EGLSurface surface = eglCreateWindowSurface(display, config, native, nullptr);
  if (surface == EGL_NO_SURFACE) {
    ReportOnce("cannot create an EGL window surface");
    return nullptr;
  }
  EGLContext ctx = CreateCoreContext(display, config);
  if (ctx == EGL_NO_CONTEXT) {
    eglDestroySurface(display, surface);
    ReportOnce("cannot create an OpenGL 3.3 core context");
    return nullptr;
  }
  std::shared_ptr<GlContext> c(new GlContext);
  c->display_ = display;
  c->context_ = ctx;
  c->surface_ = surface;
  c->MakeCurrent();
  return c;
}

GlContext::~GlContext() {
  if (eglGetCurrentContext() == context_)
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
}

void GlContext::MakeCurrent() {
  if (eglGetCurrentContext() != context_)
    eglMakeCurrent(display_, surface_, surface_, context_);
}

void GlContext::SwapBuffers() {
  if (surface_) eglSwapBuffers(display_, surface_);
}

}  // namespace gfx
