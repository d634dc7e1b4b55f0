#include "player/player.h"

#include <X11/Xlib.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "builtin/builtin_document.h"
#include "platform/window/messages.h"
#include "platform/window/x11_desktop.h"
#include "player/audio_playlist.h"
#include "player/render_utils.h"

namespace player {

namespace {

constexpr char kTooLarge[] = "the document needs more memory than there is";

bool X11WindowSize(NativeWindow window, uint32_t* width, uint32_t* height) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWindowAttributes attributes{};
  const bool ok = XGetWindowAttributes(display, window, &attributes) != 0;
  XCloseDisplay(display);
  if (!ok || attributes.width <= 0 || attributes.height <= 0) return false;
  *width = static_cast<uint32_t>(attributes.width);
  *height = static_cast<uint32_t>(attributes.height);
  return true;
}

// The end of a track reaches the main loop as WM_APP on the manager window. Runs on the audio
// library's thread, so it talks to the display over a connection of its own.
void PostMediaEvent(NativeWindow window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  window::SendWindowMessage(display, window, window::WM_APP);
  XCloseDisplay(display);
}

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool HaveDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

// The device on a desktop window goes through a connection of its own to the display the window
// lives on. Loading and setting up the GL driver for it takes a tenth of a second or more: that
// may go on on a thread of its own while the rest of the start does.
struct ScenePlayerStart::Setup {
  // Waits for the set-up thread and answers the display (null when none could be opened);
  // opens it now when the set-up never started.
  Display* Ready() {
    if (thread.joinable()) thread.join();
    if (!started) {
      started = true;
      display = XOpenDisplay(nullptr);
    }
    return display;
  }

  bool started = false;
  std::thread thread;
  // Kept open to the end of the process: the window's GL context goes on using it.
  Display* display = nullptr;
  std::unique_ptr<gfx::PreparedX11Context> context;  // taken by the first window device
};

ScenePlayerStart::ScenePlayerStart() : setup_(std::make_shared<Setup>()) {}

ScenePlayerStart::~ScenePlayerStart() {
  if (setup_->thread.joinable()) setup_->thread.join();
}

void ScenePlayerStart::Prepare() {
  if (setup_->started) return;
  setup_->started = true;
  Setup* setup = setup_.get();
  setup->thread = std::thread([setup] {
    setup->display = XOpenDisplay(nullptr);
    if (setup->display) setup->context = gfx::Device::PrepareForX11Window(setup->display);
  });
}

std::unique_ptr<PlayerPort> ScenePlayerStart::CreatePlayer() {
  const std::shared_ptr<Setup> setup = setup_;
  auto createDevice = [setup](dxut::WindowHandle window, const gfx::PresentParameters& params) {
    Display* display = setup->Ready();
    if (!display) return std::shared_ptr<gfx::Device>();
    return gfx::Device::CreateForX11Window(display, window, params.backBufferWidth,
                                           params.backBufferHeight, std::nullopt,
                                           std::move(setup->context));
  };
  DS_Player::Backend backend{dxut::SystemPlatform(createDevice), X11WindowSize};
  return std::make_unique<DS_Player>(std::move(backend));
}

DS_Player::DS_Player(Backend backend) : backend_(std::move(backend)) {}

DS_Player::Backend DS_Player::Headless(std::function<double()> now, uint32_t width,
                                       uint32_t height) {
  dxut::Platform platform;
  platform.now = std::move(now);
  platform.sleep = [](int) {};
  platform.createDevice = [](dxut::WindowHandle, const gfx::PresentParameters& params) {
    return gfx::Device::CreateHeadless(params.backBufferWidth, params.backBufferHeight);
  };
  return {std::move(platform), [width, height](NativeWindow, uint32_t* w, uint32_t* h) {
            *w = width;
            *h = height;
            return true;
          }};
}

DS_Player::~DS_Player() {
  active_ = false;
  if (playlist_) playlist_->Release();
  root_.reset();
}

gfx::Device* DS_Player::Device() const { return framework_ ? framework_->GetDevice() : nullptr; }

bool DS_Player::Create(NativeWindow window) {
  framework_ = std::make_unique<dxut::Framework>(backend_.platform);
  framework_->SetCallbackFrameMove([this](gfx::Device&, double time, float) {
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    if (active_ && root_) root_->Update(static_cast<float>(time));
    cost_.moveCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
  });
  framework_->SetCallbackDeviceCreated(
      [](gfx::Device&, const gfx::SurfaceDesc&) { return gfx::Result::Ok; });
  framework_->SetCallbackFrameRender(
      [this](gfx::Device& device, double, float) { return OnFrameRender(device); });
  framework_->SetCallbackDeviceReset([this](gfx::Device& device, const gfx::SurfaceDesc&) {
    // A new back buffer starts undefined: the first frame on it clears it.
    clearNextFrame_ = true;
    if (!active_) return gfx::Result::Ok;
    if (overlayQuad_ && !overlayTexture_ && CreateOverlayTexture(device)) {
      CopyIconTexels(iconBounds_);
    }
    if (overlayQuad_) PlaceOverlayQuad();  // the back buffer may have a new size
    if (root_) root_->OnResetDevice();
    return gfx::Result::Ok;
  });
  framework_->SetCallbackDeviceLost([this] {
    if (!active_) return;
    if (overlayQuad_) overlayQuad_->texture.reset();
    overlayTexture_.reset();
    if (root_) root_->OnLostDevice();
  });

  window_ = window;
  if (!backend_.windowSize(window, &width_, &height_)) return false;
  frameWidth_ = width_;
  frameHeight_ = height_;
  if (framework_->Init(false, false) != gfx::Result::Ok) return false;
  framework_->SetCursorSettings(true, true);
  if (framework_->SetWindow(window, window, window) != gfx::Result::Ok) return false;
  const uint32_t w = width_, h = height_;
  const auto acceptable = [](const dxut::DeviceCaps& caps, bool) {
    return caps.bumpEnvMap && caps.bumpTextureFormat;
  };
  const auto modify = [w, h](gfx::PresentParameters& params) {
    params.backBufferWidth = w;
    params.backBufferHeight = h;
    return true;
  };
  if (framework_->CreateDevice(true, w, h, acceptable, modify) != gfx::Result::Ok) return false;
  gfx::Device* device = framework_->GetDevice();
  if (!device) return false;
  cache_ = std::make_unique<DS_ResourceCache>(*device);
  deviceObjects_ = std::make_unique<CacheDeviceObjects>(*device, *cache_);
  // Drawing never writes the back buffer's alpha: it keeps each frame's opaque clear.
  device->SetRenderState(gfx::RenderState::ColorWriteEnable, 7);
  // A player without a window (snapshots, benchmarks) plays to no device and has nobody to tell
  // about track ends.
  audio::EventNotify notify;
  if (window != 0) notify = [window] { PostMediaEvent(window); };
  playlist_ = std::make_unique<AudioPlaylist>(
      audio::CreateGraph(notify, window != 0 ? audio::Output::kDefault : audio::Output::kSilent));
  active_ = true;
  return true;
}

bool DS_Player::CheckDocument(const std::string& path, DocumentError* error) {
  try {
    if (path.empty()) {
      const auto bytes = builtin::Document();
      doc::ReadDocumentBytes(bytes.data(), bytes.size());
    } else {
      const std::vector<uint8_t> bytes = doc::ReadFileBytes(path);
      doc::ReadDocumentBytes(bytes.data(), bytes.size());
    }
    return true;
  } catch (const doc::OpenError& e) {
    error->cannotOpen = e.reason();
    error->detail = path;
  } catch (const doc::NotASceneDocument&) {
    error->detail = path + " is not a scene document.";
  } catch (const doc::FormatError& e) {
    error->detail = e.what();
  } catch (const std::bad_alloc&) {
    error->detail = kTooLarge;
  }
  return false;
}

bool DS_Player::Load(const std::string& path, std::string* error) {
  try {
    if (path.empty()) {
      const auto bytes = builtin::Document();
      SetDocument(LoadScene(bytes.data(), bytes.size(), deviceObjects_.get()));
    } else {
      SetDocument(LoadSceneFile(path, deviceObjects_.get()));
    }
    return true;
  } catch (const doc::FormatError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = kTooLarge;
  }
  return false;
}

void DS_Player::SetDocument(doc::Document document) {
  // The scene goes before the resources its objects were made from.
  root_ = std::move(document.root);
  context_.reset();
  resources_ = std::move(document.resources);
}

void DS_Player::Start() {
  if (!root_ || !resources_) return;
  if (gfx::Device* device = Device()) {
    sceneState_ = std::make_unique<DS_SceneState>();
    context_.reset(
        new DS_RenderContext{*device, *resources_, *cache_, backend_.localTime, *sceneState_});
    root_->Prepare(*context_);
  }
  // A damaged part leaves its item empty; the user still hears which one.
  for (const std::string& file : resources_->UnusableFiles())
    std::cerr << "sceneporter: the " << file << " cannot be used; the scene plays without it\n";
  // The music's pipeline takes a while to set up: the first frame shows first.
  musicPending_ = playlist_ != nullptr;
  volumeWhilePending_.reset();
  trimAfterFrame_ = true;
}

void DS_Player::StartMusic() {
  if (!musicPending_) return;
  musicPending_ = false;
  if (!playlist_ || !root_) return;
  playlist_->Start(root_->audioItems);
  if (volumeWhilePending_)
    playlist_->ApplyVolume(volumeWhilePending_->first, volumeWhilePending_->second);
}

void DS_Player::SetStretch(bool stretch) {
  stretch_ = stretch;
  if (root_) root_->SetStretch(stretch);
}

void DS_Player::ApplyVolume(uint32_t volume, bool mute) {
  if (musicPending_) volumeWhilePending_ = std::make_pair(volume, mute);
  if (playlist_) playlist_->ApplyVolume(volume, mute);
}

void DS_Player::RenderFrame() {
  if (!framework_) return;
  const double wall = WallSeconds(), process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID),
               thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  cost_.moveCpu = 0;
  const bool drawing = !framework_->IsRenderingPaused() && !framework_->IsDeviceLost();
  framework_->Render3DEnvironment();
  cost_.drawCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread - cost_.moveCpu;
#ifdef __GLIBC__
  // Memory freed by the decoding at start and by the music's and the renderer's threads since
  // stays with the process until the allocator is told to give it back: after the first frame
  // and then every half minute, it goes back to the system.
  if (drawing && (trimAfterFrame_ || wall - lastTrim_ >= kTrimInterval)) {
    trimAfterFrame_ = false;
    lastTrim_ = wall;
    malloc_trim(0);
  }
#endif
  cost_.seconds = std::max(WallSeconds() - wall, CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process);
  if (drawing && requestedPeriod_ && governor_.OnFrame(cost_.seconds, requestedPeriod_))
    ApplyQuality();
  StartMusic();
}

void DS_Player::SetRenderQuality(RenderQuality quality) {
  governor_.SetCeiling(quality);
  ApplyQuality();
}

uint32_t DS_Player::FramePeriod(uint32_t requested) {
  requestedPeriod_ = requested;
  return governor_.Period(requested);
}

void DS_Player::ApplyQuality() {
  gfx::Device* device = Device();
  if (!device) return;
  gfx::PresentParameters params = device->GetPresentParameters();
  ScaleBackBuffer(&params);
  if (params == device->GetPresentParameters()) return;
  framework_->ChangePresentation(params);
}

void DS_Player::ScaleBackBuffer(gfx::PresentParameters* params) const {
  const float scale = RenderScale(governor_.Quality());
  params->backBufferWidth = std::max(1u, uint32_t(std::lround(float(frameWidth_) * scale)));
  params->backBufferHeight = std::max(1u, uint32_t(std::lround(float(frameHeight_) * scale)));
}

void DS_Player::OnMediaEvent() {
  if (playlist_) playlist_->OnMediaEvent();
}

void DS_Player::Pause(bool pause) {
  if (pause) StartMusic();
  if (framework_) framework_->Pause(pause, pause);
  if (playlist_) playlist_->SetWallpaperPaused(pause);
}

void DS_Player::SetLayout(const std::vector<window::Rect>& monitors) {
  gfx::Device* device = Device();
  if (!device || monitors.empty()) return;
  uint32_t width = 0, height = 0;
  if (!backend_.windowSize(window_, &width, &height)) return;
  gfx::PresentParameters params = PresentationForMonitors(monitors, height);
  frameWidth_ = params.backBufferWidth;
  frameHeight_ = params.backBufferHeight;
  width_ = width;
  height_ = height;
  ScaleBackBuffer(&params);
  if (params == device->GetPresentParameters()) return;
  framework_->ChangePresentation(params);
}

gfx::PresentParameters PresentationForMonitors(const std::vector<window::Rect>& monitors,
                                               uint32_t window_height) {
  gfx::PresentParameters params;
  uint64_t largest = 0;
  for (const window::Rect& m : monitors) {
    if (uint64_t(m.width) * m.height > largest) {
      largest = uint64_t(m.width) * m.height;
      params.backBufferWidth = m.width;
      params.backBufferHeight = m.height;
    }
    params.outputs.push_back({m.x, m.y, m.width, m.height});
  }
  params.windowHeight = window_height;
  return params;
}

gfx::Result DS_Player::OnFrameRender(gfx::Device& device) {
  if (!active_) return gfx::Result::Ok;
  if (!root_) return gfx::Result::Fail;
  if (device.BeginScene() == gfx::Result::Ok) {
    // A frame that writes every pixel needs no clear. The clear's opaque alpha stays, since
    // drawing never writes the back buffer's alpha.
    if (clearNextFrame_ || !root_->DrawsEveryPixel())
      device.Clear(gfx::clear::kTarget, 0xFF000000, 1.0f, 0);
    clearNextFrame_ = false;
    root_->Render();
    if (overlayQuad_ && overlayQuad_->texture && drawOverlay_ && !iconBounds_.Empty()) {
      // One texel per pixel: point sampling keeps the icons and their labels sharp. A frame
      // drawn smaller than the window filters them instead, so no label stroke is dropped.
      using gfx::SamplerState, gfx::TexFilter;
      const TexFilter filter = device.GetPresentParameters().backBufferWidth == width_
                                   ? TexFilter::Point
                                   : TexFilter::Linear;
      device.SetSamplerState(0, SamplerState::MinFilter, uint32_t(filter));
      device.SetSamplerState(0, SamplerState::MagFilter, uint32_t(filter));
      root_->RenderOverlay(*overlayQuad_);
      device.SetSamplerState(0, SamplerState::MinFilter, uint32_t(TexFilter::Linear));
      device.SetSamplerState(0, SamplerState::MagFilter, uint32_t(TexFilter::Linear));
    }
  }
  device.EndScene();
  return gfx::Result::Ok;
}

namespace {

IconBounds Intersection(const IconBounds& a, const IconBounds& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

IconBounds Union(const IconBounds& a, const IconBounds& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Contains(const IconBounds& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Premultiplied to straight alpha, which the overlay's blend (source alpha, inverse source alpha)
// expects.
uint32_t StraightAlpha(const uint8_t* bgra) {
  const uint32_t a = bgra[3];
  if (a == 0) return 0;
  auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (channel(bgra[2]) << 16) | (channel(bgra[1]) << 8) | channel(bgra[0]);
}

}  // namespace

void DS_Player::UpdateIconOverlay(const IconImage& image, const IconBounds& bounds) {
  gfx::Device* device = Device();
  if (!device) return;
  iconImage_ = image;
  const IconBounds screen{0, 0, static_cast<int>(width_), static_cast<int>(height_)};
  const IconBounds picture{0, 0, image.pixels ? image.width : 0, image.height};
  const IconBounds inside = Intersection(Intersection(bounds, screen), picture);
  // The texels the previous icons left are cleared along with the new ones.
  const IconBounds changed = Union(iconBounds_, inside.Empty() ? IconBounds{} : inside);
  iconBounds_ = inside.Empty() ? IconBounds{} : inside;
  if (!overlayQuad_) {
    overlayQuad_ = std::make_unique<DS_TexturedQuad>();
    if (!CreateOverlayTexture(*device)) return;
  }
  if (!overlayTexture_) return;  // the device is lost: filled again on reset
  CopyIconTexels(changed);
  PlaceOverlayQuad();
}

bool DS_Player::CreateOverlayTexture(gfx::Device& device) {
  CreatePlainTexture(device, overlayTexture_, width_, height_, gfx::Format::A8R8G8B8,
                     gfx::usage::kDynamic, gfx::Pool::Default);
  if (!overlayTexture_) return false;
  if (!overlayQuad_->vertexBuffer) {
    PlacementQuad quad;
    MakeFullScreenQuad(device, quad);
    SetQuadTPCT(device, *overlayQuad_, overlayTexture_, quad);
    PlaceOverlayQuad();
  }
  overlayQuad_->texture = overlayTexture_;
  return true;
}

void DS_Player::CopyIconTexels(const IconBounds& area) {
  if (area.Empty() || !overlayTexture_) return;
  const gfx::TexelRect rect{uint32_t(area.left), uint32_t(area.top), uint32_t(area.right),
                            uint32_t(area.bottom)};
  gfx::LockedRect locked;
  if (!overlayTexture_->LockRect(0, &locked, &rect)) return;
  for (int y = area.top; y < area.bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(locked.bits + (y - area.top) * locked.pitch);
    const uint8_t* source = iconImage_.pixels + static_cast<size_t>(y) * iconImage_.stride;
    for (int x = area.left; x < area.right; ++x) {
      row[x - area.left] = Contains(iconBounds_, x, y) ? StraightAlpha(source + 4 * x) : 0;
    }
  }
  overlayTexture_->UnlockRect(0);
}

void DS_Player::PlaceOverlayQuad() {
  gfx::Device* device = Device();
  if (iconBounds_.Empty() || !overlayQuad_->vertexBuffer || !device) return;
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  // The icons are painted at the window's size; a lower render quality draws the frame smaller.
  const gfx::PresentParameters bb = device->GetPresentParameters();
  const float sx = float(bb.backBufferWidth) / w, sy = float(bb.backBufferHeight) / h;
  const float l = static_cast<float>(iconBounds_.left), t = static_cast<float>(iconBounds_.top);
  const float r = static_cast<float>(iconBounds_.right), b = static_cast<float>(iconBounds_.bottom);
  const float x0 = l * sx - 0.5f, y0 = t * sy - 0.5f, x1 = r * sx - 0.5f, y1 = b * sy - 0.5f;
  // Half a pixel up and left: each pixel's centre then samples its own texel's centre.
  const PlacementQuad quad = {x0, y1, 1, l / w, b / h, x0, y0, 1, l / w, t / h,
                              x1, y1, 1, r / w, b / h, x1, y0, 1, r / w, t / h};
  MoveQuadTPCT(*overlayQuad_, quad);
}

}  // namespace player
