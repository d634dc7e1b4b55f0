#include "player/player.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "builtin/builtin_document.h"
#include "platform/window/messages.h"
#include "platform/window/x11_desktop.h"
#include "player/audio_playlist.h"

namespace player {

namespace {

// The device on a desktop window goes through the display the window lives on.
std::shared_ptr<gfx::Device> CreateWindowDevice(dxut::WindowHandle window,
                                                const gfx::PresentParameters& params) {
  static Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  return gfx::Device::CreateForX11Window(display, window, params.backBufferWidth,
                                         params.backBufferHeight);
}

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

}  // namespace

bool HaveDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

std::unique_ptr<PlayerPort> CreateScenePlayer() {
  DS_Player::Backend backend{dxut::SystemPlatform(CreateWindowDevice), X11WindowSize};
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
    if (active_ && root_) root_->Update(static_cast<float>(time));
  });
  framework_->SetCallbackDeviceCreated(
      [](gfx::Device&, const gfx::SurfaceDesc&) { return gfx::Result::Ok; });
  framework_->SetCallbackFrameRender(
      [this](gfx::Device& device, double, float) { return OnFrameRender(device); });
  framework_->SetCallbackDeviceReset([this](gfx::Device&, const gfx::SurfaceDesc&) {
    if (active_ && root_) root_->OnResetDevice();
    return gfx::Result::Ok;
  });
  framework_->SetCallbackDeviceLost([this] {
    if (active_ && root_) root_->OnLostDevice();
  });

  window_ = window;
  if (!backend_.windowSize(window, &width_, &height_)) return false;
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
    if (error) *error = "the document needs more memory than there is";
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
    context_.reset(new DS_RenderContext{*device, *resources_, *cache_});
    root_->Prepare(*context_);
  }
  if (playlist_) playlist_->Start(root_->audioItems);
}

void DS_Player::SetStretch(bool stretch) {
  stretch_ = stretch;
  if (root_) root_->SetStretch(stretch);
}

void DS_Player::ApplyVolume(uint32_t volume, bool mute) {
  if (playlist_) playlist_->ApplyVolume(volume, mute);
}

void DS_Player::RenderFrame() {
  if (framework_) framework_->Render3DEnvironment();
}

void DS_Player::OnMediaEvent() {
  if (playlist_) playlist_->OnMediaEvent();
}

void DS_Player::Pause(bool pause) {
  if (framework_) framework_->Pause(pause, pause);
}

void DS_Player::SetLayout(const std::vector<window::Rect>& monitors) {
  gfx::Device* device = Device();
  if (!device || monitors.empty()) return;
  uint32_t width = 0, height = 0;
  if (!backend_.windowSize(window_, &width, &height)) return;
  const gfx::PresentParameters params = PresentationForMonitors(monitors, height);
  if (params == device->GetPresentParameters()) return;
  width_ = width;
  height_ = height;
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
    device.Clear(gfx::clear::kTarget, 0xFF000000, 1.0f, 0);
    root_->Render();
  }
  device.EndScene();
  return gfx::Result::Ok;
}

}  // namespace player
