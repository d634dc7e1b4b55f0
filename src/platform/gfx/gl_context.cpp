/*
 * Creates OpenGL 3.3 core contexts through EGL, either surfaceless or bound to an X11 window, and
 * tracks per thread which one is current. Window contexts are made in two steps. PrepareForX11
 * initialises the display, picks a window configuration and creates the context. CreateForX11
 * takes that context, or prepares its own when none was made for this display, and adds the window
 * surface. Both creators make the new context current before choosing its profile, because the
 * profile may come from GL_RENDERER through GL. PutImage does not use GL: it writes pixels
 * straight into the window through Xlib once the window's visual has been checked.
 */
#include "platform/gfx/gl_context.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace gfx {

// The set of printed lines lasts for the whole process, so each distinct what and detail pair is
// printed at most once; two identical shader errors give one line.
void ReportOnce(const char* what, const char* detail) {
  static std::set<std::string> seen;
  std::string line = std::string(what) + (detail ? std::string(": ") + detail : std::string());
  if (seen.insert(line).second) std::fprintf(stderr, "gfx: %s\n", line.c_str());
}

namespace {

// Gets the platform's display for the native handle and initialises it; the version EGL reports is
// not used. Either failure gives EGL_NO_DISPLAY.
EGLDisplay InitDisplay(EGLenum platform, void* native) {
  EGLDisplay d = eglGetPlatformDisplayEXT(platform, native, nullptr);
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
  return d;
}

// The desktop OpenGL API is bound first because eglCreateContext makes a context of the API bound
// on the calling thread.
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

std::shared_ptr<GlContext> GlContext::CreateSurfaceless(const std::optional<Profile>& profile) {
  // EGL hands out the one display of the platform each time; initialising it again does nothing.
  EGLDisplay display = InitDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) {
    ReportOnce("no surfaceless EGL display");
    return nullptr;
  }
  // EGL_NO_CONFIG_KHR makes a context without a configuration, as a surfaceless context never
  // draws to a surface.
  EGLContext ctx = CreateCoreContext(display, EGL_NO_CONFIG_KHR);
  if (ctx == EGL_NO_CONTEXT) {
    ReportOnce("cannot create an OpenGL 3.3 core context");
    return nullptr;
  }
  std::shared_ptr<GlContext> c(new GlContext);
  c->display_ = display;
  c->context_ = ctx;
  // Made current before ChooseProfile, which may read GL_RENDERER through GL.
  c->MakeCurrent();
  c->ChooseProfile(profile);
  return c;
}

// The context is destroyed only if CreateForX11 never took it; taking it leaves EGL_NO_CONTEXT
// here.
PreparedX11Context::~PreparedX11Context() {
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
}

std::unique_ptr<PreparedX11Context> GlContext::PrepareForX11(void* nativeDisplay) {
  EGLDisplay display = InitDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay);
  if (display == EGL_NO_DISPLAY) {
    ReportOnce("no EGL display for the X server");
    return nullptr;
  }
  // clang-format off
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8,
                                  EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  // clang-format on
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Only the first matching configuration is kept; a count of zero means none matched the
  // attributes.
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
    ReportOnce("no EGL window configuration");
    return nullptr;
  }
  EGLContext ctx = CreateCoreContext(display, config);
  if (ctx == EGL_NO_CONTEXT) {
    ReportOnce("cannot create an OpenGL 3.3 core context");
    return nullptr;
  }
  std::unique_ptr<PreparedX11Context> prepared(new PreparedX11Context);
  prepared->native_ = nativeDisplay;
  prepared->display_ = display;
  prepared->config_ = config;
  prepared->context_ = ctx;
  return prepared;
}

std::shared_ptr<GlContext> GlContext::CreateForX11(void* nativeDisplay, unsigned long window,
                                                   const std::optional<Profile>& profile,
                                                   std::unique_ptr<PreparedX11Context> prepared) {
  // A context prepared for another X display is dropped, and its destructor destroys its context;
  // a new one is then prepared here.
  if (!prepared || prepared->native_ != nativeDisplay) prepared = PrepareForX11(nativeDisplay);
  if (!prepared) return nullptr;
  // The API is chosen per thread: the context may have been made on another one.
  eglBindAPI(EGL_OPENGL_API);
  EGLNativeWindowType native = static_cast<EGLNativeWindowType>(window);
  EGLSurface surface =
      eglCreateWindowSurface(prepared->display_, prepared->config_, native, nullptr);
  // On this failure prepared still holds its context, so that context is destroyed when prepared
  // goes out of scope.
  if (surface == EGL_NO_SURFACE) {
    ReportOnce("cannot create an EGL window surface");
    return nullptr;
  }
  std::shared_ptr<GlContext> c(new GlContext);
  c->display_ = prepared->display_;
  // std::exchange leaves EGL_NO_CONTEXT in prepared, so its destructor does not destroy the
  // context c now owns.
  c->context_ = std::exchange(prepared->context_, EGL_NO_CONTEXT);
  c->surface_ = surface;
  c->xDisplay_ = nativeDisplay;
  c->xWindow_ = window;
  c->MakeCurrent();
  c->ChooseProfile(profile);
  return c;
}

void GlContext::ChooseProfile(const std::optional<Profile>& forced) {
  // A profile given by the caller wins over everything, including SCENEPORTER_PROFILE, which only
  // ProfileOfRenderer consults.
  profile_ =
      forced ? *forced : ProfileOfRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

// A null renderer name counts as empty and so gives Gpu; a name containing llvmpipe gives
// Software.
Profile ProfileOfRenderer(const char* renderer) {
  if (const std::optional<Profile> forced = ProfileFromEnvironment()) return *forced;
  const std::string name = renderer ? renderer : "";
  // Mesa's rasterisers on the processor.
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (name.find(software) != std::string::npos) return Profile::Software();
  return Profile::Gpu();
}

// Only the exact lowercase values software and gpu count; any other value is treated like an unset
// variable.
std::optional<Profile> ProfileFromEnvironment() {
  const char* value = std::getenv("SCENEPORTER_PROFILE");
  if (!value) return std::nullopt;
  if (std::strcmp(value, "software") == 0) return Profile::Software();
  if (std::strcmp(value, "gpu") == 0) return Profile::Gpu();
  return std::nullopt;
}

bool GlContext::PutImage(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t x,
                         int32_t y) {
  auto* display = static_cast<Display*>(xDisplay_);
  // Once a window is found unfit, put_ stays kNo and every later call returns false without asking
  // the server again.
  if (!display || put_ == Put::kNo || !width || !height) return false;
  if (put_ == Put::kUnknown) {
    // A true-colour window of 24 or 32 bits whose pixels are 32-bit words, least significant
    // byte first: blue, green, red, then alpha or padding, as our pixels are.
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(display, xWindow_, &a) && a.visual &&
                    (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000 &&
                    a.visual->green_mask == 0xFF00 && a.visual->blue_mask == 0xFF &&
                    ImageByteOrder(display) == LSBFirst;
    // Bits per pixel come from the pixmap format listed for the window's depth; only 32 matches
    // the four-byte pixels given, so 24-bit pixels are refused.
    int bitsPerPixel = 0;
    if (ok) {
      int count = 0;
      if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
          if (formats[i].depth == a.depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
      }
    }
    put_ = ok && bitsPerPixel == 32 ? Put::kYes : Put::kNo;
    if (put_ == Put::kNo) return false;
    xVisual_ = a.visual;
    xDepth_ = a.depth;
    // The graphics context is made once, with default values, and freed in the destructor.
    xGc_ = XCreateGC(display, xWindow_, 0, nullptr);
  }
  // Wraps the caller's buffer without copying it, with 32-bit padding and rows of width*4 bytes;
  // 640 texels wide gives 2560 bytes per row.
  XImage* image = XCreateImage(display, static_cast<Visual*>(xVisual_), unsigned(xDepth_),
                               ZPixmap, 0, reinterpret_cast<char*>(const_cast<uint8_t*>(pixels)),
                               width, height, 32, int(width * 4));
  if (!image) return false;
  XPutImage(display, xWindow_, static_cast<GC>(xGc_), image, 0, 0, x, y, width, height);
  image->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image);
  // Sends the request now instead of waiting for a later Xlib call to flush it.
  XFlush(display);
  return true;
}

namespace {
// The context this thread last made current, by serial number (never reused, unlike an
// address). Asking EGL instead costs a system call each time: the vendor-neutral dispatcher
// checks for a fork on every call, and the device asks before nearly every GL call.
thread_local uint64_t tCurrent = 0;
std::atomic<uint64_t> gNextSerial{1};
}  // namespace

// Serials start at 1, so the 0 in tCurrent never matches any context.
GlContext::GlContext() : serial_(gNextSerial++) {}

GlContext::~GlContext() {
  // Unbinds only when this thread has this context current, by serial or by EGL's own answer, so
  // another thread's binding is left alone.
  if (tCurrent == serial_ || eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = 0;
  }
  if (surface_) eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
  if (xGc_) XFreeGC(static_cast<Display*>(xDisplay_), static_cast<GC>(xGc_));
}

// Skips EGL when this thread already has the context current; a failed eglMakeCurrent leaves 0, so
// the next call tries again.
void GlContext::MakeCurrent() {
  if (tCurrent == serial_) return;
  tCurrent = eglMakeCurrent(display_, surface_, surface_, context_) ? serial_ : 0;
}

// Does nothing for a surfaceless context.
void GlContext::SwapBuffers() {
  if (surface_) eglSwapBuffers(display_, surface_);
}

}  // namespace gfx
