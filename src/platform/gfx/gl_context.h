#pragma once
// An OpenGL 3.3 core context through EGL: surfaceless for off-screen devices, or bound to an X11
// window. Device objects keep the context alive and make it current before touching GL.
#include <cstdint>
#include <memory>

namespace gfx {

class GlContext {
 public:
  static std::shared_ptr<GlContext> CreateSurfaceless();
  static std::shared_ptr<GlContext> CreateForX11(void* display, unsigned long window);
  // Loads and sets up the GL driver for an X display and makes the context a later CreateForX11
  // on that display takes: the slow part of making a window's context, done ahead (on any
  // thread, while nothing else uses the display).
  static void PrepareForX11(void* display);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  void SwapBuffers();
  bool HasWindow() const { return surface_ != nullptr; }

 private:
  GlContext();
  uint64_t serial_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
};

// Reports a failure of our own layer once per distinct message, on standard error.
void ReportOnce(const char* what, const char* detail = nullptr);

}  // namespace gfx
