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
  // Whether GL draws on the CPU (a software renderer such as llvmpipe): then a picture copied
  // or scaled by our own code and put into the window costs far less than a draw doing the same.
  bool Software() const { return software_; }
  // Puts pixels (four bytes each, B G R A in memory, rows packed, top row first) into the window
  // with their top-left at x, y. False, and nothing put, when the window's pixels are not laid
  // out that way (then only GL can show the picture).
  bool PutImage(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t x, int32_t y);

 private:
  GlContext();
  void FindRenderer();
  uint64_t serial_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  bool software_ = false;
  // The window's X display and id, and what putting pixels into it needs (found once).
  void* xDisplay_ = nullptr;
  unsigned long xWindow_ = 0;
  enum class Put { kUnknown, kYes, kNo } put_ = Put::kUnknown;
  void* xVisual_ = nullptr;
  int xDepth_ = 0;
  void* xGc_ = nullptr;
};

// Reports a failure of our own layer once per distinct message, on standard error.
void ReportOnce(const char* what, const char* detail = nullptr);

}  // namespace gfx
