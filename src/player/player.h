#pragma once
// The one scene player: owns the scene root, drives it through the framework's frame step
// (move by the framework clock, render, present) and keeps the background playlist going.
#include <functional>
#include <memory>
#include <optional>

#include "animation/local_time.h"
#include "document/load_scene.h"
#include "platform/dxut/dxut.h"
#include "player/device_objects.h"
#include "player/player_port.h"
#include "player/quality_governor.h"
#include "player/resource_cache.h"
#include "render/mesh.h"
#include "render/render_context.h"
#include "slides/slide_show.h"

namespace player {

class AudioPlaylist;

class DS_Player : public PlayerPort {
 public:
  // How the player gets its device and clock: a window on the desktop, or an off-screen back
  // buffer on a clock the caller drives.
  struct Backend {
    dxut::Platform platform;
    // Size of the window the device is made for; 0 means "ask the window".
    std::function<bool(NativeWindow, uint32_t* width, uint32_t* height)> windowSize;
    // The time of day the scene's clocks show.
    LocalTimeSource localTime = SystemLocalTime;
  };
  explicit DS_Player(Backend backend);
  // An off-screen back buffer of width x height on the clock now() (snapshots, tests, benchmarks).
  static Backend Headless(std::function<double()> now, uint32_t width, uint32_t height);
  ~DS_Player() override;

  bool CheckDocument(const std::string& path, DocumentError* error) override;
  bool Create(NativeWindow window) override;
  bool Load(const std::string& path, std::string* error) override;
  void Start() override;
  void SetStretch(bool stretch) override;
  void ApplyVolume(uint32_t volume, bool mute) override;
  void RenderFrame() override;
  void OnMediaEvent() override;
  void Pause(bool pause) override;
  void SetRenderQuality(RenderQuality quality) override;
  uint32_t FramePeriod(uint32_t requested) override;
  void UpdateIconOverlay(const IconImage& image, const IconBounds& bounds) override;
  void SetDrawOverlay(bool draw) override { drawOverlay_ = draw; }
  void SetLayout(const std::vector<window::Rect>& monitors) override;

  // What the last frame step cost: processor time of this thread moving the scene and drawing
  // it (submission and presentation), and the step's length (the longer of its wall time and
  // the processor time all the process's threads spent meanwhile).
  struct FrameCost {
    double moveCpu = 0;
    double drawCpu = 0;
    double seconds = 0;
  };
  const FrameCost& LastFrameCost() const { return cost_; }
  RenderQuality Quality() const { return governor_.Quality(); }

  // Takes over a document read elsewhere.
  void SetDocument(doc::Document document);
  DS_SlideShow_Light* Root() const { return root_.get(); }
  dxut::Framework& Framework() { return *framework_; }
  gfx::Device* Device() const;
  bool Stretch() const { return stretch_; }

 private:
  gfx::Result OnFrameRender(gfx::Device& device);
  // Gives the device the back buffer the governor's quality asks for.
  void ApplyQuality();
  // Starts the scene's music if it waits for the first frame.
  void StartMusic();
  // The full-quality back buffer scaled to the render quality in force.
  void ScaleBackBuffer(gfx::PresentParameters* params) const;
  // The overlay's texture at the back buffer's size, handed to the overlay quad.
  bool CreateOverlayTexture(gfx::Device& device);
  // Copies the icons' texels within area (and clears those outside the icons' bounds).
  void CopyIconTexels(const IconBounds& area);
  // The overlay quad covers the icons' bounds only, with the texels under them.
  void PlaceOverlayQuad();

  Backend backend_;
  // Declared in the order they are made: each lives while anything made after it may use it.
  std::unique_ptr<dxut::Framework> framework_;
  std::unique_ptr<DS_ResourceCache> cache_;
  std::unique_ptr<CacheDeviceObjects> deviceObjects_;
  std::unique_ptr<DS_DocResManager> resources_;
  // The scene's own state and what it is handed: made when it starts, so that every scene
  // starts its random sequence from the beginning.
  std::unique_ptr<DS_SceneState> sceneState_;
  std::unique_ptr<DS_RenderContext> context_;
  // Declared before the root: it holds the audio items and must let go of them last.
  std::unique_ptr<AudioPlaylist> playlist_;
  std::unique_ptr<DS_SlideShow_Light> root_;
  // The desktop icons: made with the first icons the shell hands over; the texture goes with a
  // lost device and is made and filled again on reset.
  std::unique_ptr<DS_TexturedQuad> overlayQuad_;
  gfx::TexturePtr overlayTexture_;
  IconImage iconImage_;
  IconBounds iconBounds_;
  bool drawOverlay_ = true;
  bool stretch_ = true;
  bool active_ = false;
  bool clearNextFrame_ = true;
  bool trimAfterFrame_ = false;  // a scene has started: give back the heap after its first frame
  // A scene has started: its music starts after its first frame (or when it is paused first),
  // then at the volume applied meanwhile.
  bool musicPending_ = false;
  std::optional<std::pair<uint32_t, bool>> volumeWhilePending_;
  static constexpr double kTrimInterval = 30;  // seconds between the later returns of the heap
  double lastTrim_ = 0;
  QualityGovernor governor_;
  uint32_t requestedPeriod_ = 0;  // 0 until the shell paces frames: nothing to adapt to
  FrameCost cost_;
  uint32_t width_ = 0, height_ = 0;
  // The back buffer at full quality: the window, or the largest monitor of a layout.
  uint32_t frameWidth_ = 0, frameHeight_ = 0;
  NativeWindow window_ = 0;
};

// One frame for every monitor: a back buffer the size of the largest, put into each monitor's
// rectangle of a window window_height pixels high.
gfx::PresentParameters PresentationForMonitors(const std::vector<window::Rect>& monitors,
                                               uint32_t window_height);

// Whether there is a display to open: the player needs one for the desktop.
bool HaveDisplay();

}  // namespace player
