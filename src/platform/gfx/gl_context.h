#pragma once
// An OpenGL 3.3 core context through EGL: surfaceless for off-screen devices, or bound to an X11
// window. Device objects keep the context alive and make it current before touching GL.
#include <cstdint>
#include <memory>

#include "platform/gfx/profile.h"

namespace gfx {

// A window context's display, configuration and context, made before its window exists: the
// slow part of making a window's context, which CreateForX11 then takes. Released unused, it
// destroys its context.
class PreparedX11Context {
 public:
  ~PreparedX11Context();
  PreparedX11Context(const PreparedX11Context&) = delete;
  PreparedX11Context& operator=(const PreparedX11Context&) = delete;

 private:
  friend class GlContext;
  PreparedX11Context() = default;
  void* native_ = nullptr;   // the X display it was made for
  void* display_ = nullptr;  // EGL's
  void* config_ = nullptr;
  void* context_ = nullptr;
};

class GlContext {
 public:
  // Either takes the profile given, or chooses one from the renderer.
  static std::shared_ptr<GlContext> CreateSurfaceless(const std::optional<Profile>& profile);
  // Takes the prepared context when it was made for this display.
  static std::shared_ptr<GlContext> CreateForX11(void* display, unsigned long window,
                                                 const std::optional<Profile>& profile,
                                                 std::unique_ptr<PreparedX11Context> prepared);
  // Loads and sets up the GL driver for an X display and makes a context for a window on it
  // (on any thread, while nothing else uses the display); null when that fails.
  static std::unique_ptr<PreparedX11Context> PrepareForX11(void* display);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  void SwapBuffers();
  bool HasWindow() const { return surface_ != nullptr; }
  // What the renderer behind this context makes cheap or dear.
  const Profile& GetProfile() const { return profile_; }
  // Puts pixels (four bytes each, B G R A in memory, rows packed, top row first) into the window
  // with their top-left at x, y. False, and nothing put, when the window's pixels are not laid
  // out that way (then only GL can show the picture).
  bool PutImage(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t x, int32_t y);

 private:
  GlContext();
  // Takes `forced`, or else the profile of the renderer the driver reports.
  void ChooseProfile(const std::optional<Profile>& forced);
  uint64_t serial_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  Profile profile_;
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
