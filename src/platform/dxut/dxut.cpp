/*
 * Supplies the real-run platform and implements the framework's device creation, presentation
 * changes, pause-aware clock and frame step. Init must come first, since SetWindow and
 * CreateDevice otherwise answer InvalidCall. CreateDevice stores the device, its present
 * parameters and the clock start that GetTime, ChangePresentation and Render3DEnvironment share.
 * The lost_ flag links them: a failed reset or a lost Present sets it, and the next frame step
 * tests the cooperative level and resets the device before moving and rendering again.
 */
#include "platform/dxut/dxut.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dxut {

Platform SystemPlatform(
    std::function<std::shared_ptr<gfx::Device>(WindowHandle, const gfx::PresentParameters&)> createDevice) {
  Platform p;
  p.now = [] {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary; only differences matter, as GetTime subtracts start_.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  p.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  p.createDevice = std::move(createDevice);
  return p;
}

Framework::Framework(Platform platform) : platform_(std::move(platform)) {}
Framework::~Framework() = default;

gfx::Result Framework::Init(bool, bool) {
  initialised_ = true;
  return gfx::Result::Ok;
}

void Framework::SetCursorSettings(bool, bool) {}

gfx::Result Framework::SetWindow(WindowHandle focus, WindowHandle deviceFullScreen,
                                 WindowHandle deviceWindowed) {
  if (!initialised_) return gfx::Result::InvalidCall;
  focus_ = focus;
  fullScreen_ = deviceFullScreen;
  windowed_ = deviceWindowed;
  return gfx::Result::Ok;
}

gfx::Result Framework::CreateDevice(bool windowed, uint32_t width, uint32_t height,
                                    DeviceAcceptableCallback acceptable,
                                    ModifySettingsCallback modify) {
  if (!initialised_ || !platform_.createDevice) return gfx::Result::InvalidCall;
  // Our devices always do bump environment mapping and signed two-channel textures.
  const DeviceCaps caps{true, true};
  if (acceptable && !acceptable(caps, windowed)) return gfx::Result::Fail;
  params_ = gfx::PresentParameters{};
  params_.backBufferWidth = width;
  params_.backBufferHeight = height;
  if (modify && !modify(params_)) return gfx::Result::Fail;
  if (params_.backBufferWidth == 0 || params_.backBufferHeight == 0) return gfx::Result::Fail;
  // The device always goes on the windowed handle; the windowed flag only reaches the acceptance
  // callback.
  device_ = platform_.createDevice(windowed_, params_);
  if (!device_) return gfx::Result::Fail;
  gfx::SurfaceDesc desc = device_->GetBackBuffer()->GetDesc();
  // A failing callback drops the device, so GetDevice stays null and the frame step does nothing.
  if (deviceCreated_ && deviceCreated_(*device_, desc) != gfx::Result::Ok) {
    device_.reset();
    return gfx::Result::Fail;
  }
  if (deviceReset_ && deviceReset_(*device_, desc) != gfx::Result::Ok) {
    device_.reset();
    return gfx::Result::Fail;
  }
  start_ = platform_.now();
  // With stoppedAt_ equal to start_, a clock already paused here reads 0 until resumed.
  stoppedAt_ = start_;
  pausedTotal_ = 0;
  lastTime_ = 0;
  lost_ = false;
  return gfx::Result::Ok;
}

double Framework::GetTime() const {
  // Example: start 10, paused from 15 to 18, now 20 gives 20 - 10 - 3 = 7.
  double now = IsTimePaused() ? stoppedAt_ : platform_.now();
  return now - start_ - pausedTotal_;
}

void Framework::Pause(bool pauseTime, bool pauseRendering) {
  bool wasPaused = IsTimePaused();
  // Each call moves both counters, so two pauses need two resumes; an extra resume is clamped at
  // zero.
  timePauses_ = std::max(0, timePauses_ + (pauseTime ? 1 : -1));
  renderPauses_ = std::max(0, renderPauses_ + (pauseRendering ? 1 : -1));
  // Only the transitions into and out of a time pause touch the clock.
  if (!wasPaused && IsTimePaused()) stoppedAt_ = platform_.now();
  if (wasPaused && !IsTimePaused()) pausedTotal_ += platform_.now() - stoppedAt_;
}

gfx::Result Framework::ChangePresentation(const gfx::PresentParameters& params) {
  if (!device_) return gfx::Result::InvalidCall;
  if (params.backBufferWidth == 0 || params.backBufferHeight == 0) return gfx::Result::InvalidCall;
  // The lost callback runs before Reset, in the same order as the frame step's recovery.
  if (deviceLost_) deviceLost_();
  params_ = params;
  const gfx::Result reset = device_->Reset(params_);
  if (reset != gfx::Result::Ok) {
    // Retried by the frame step's lost-device protocol.
    lost_ = true;
    return reset;
  }
  lost_ = false;
  if (deviceReset_) deviceReset_(*device_, device_->GetBackBuffer()->GetDesc());
  return gfx::Result::Ok;
}

gfx::Result Framework::ChangeBackBuffer(uint32_t width, uint32_t height) {
  gfx::PresentParameters params = params_;
  params.backBufferWidth = width;
  params.backBufferHeight = height;
  return ChangePresentation(params);
}

void Framework::Render3DEnvironment() {
  if (!device_) return;
  // Throttles the loop while the device is lost or rendering is paused.
  if (lost_ || IsRenderingPaused()) platform_.sleep(100);
  if (lost_ && !IsRenderingPaused()) {
    gfx::Result level = device_->TestCooperativeLevel();
    // Still lost: no frame move this step; the next step tests again.
    if (level == gfx::Result::DeviceLost) {
      platform_.sleep(50);
      return;
    }
    if (level == gfx::Result::DeviceNotReset) {
      if (deviceLost_) deviceLost_();
      // A failed reset leaves lost_ set so the next step retries.
      if (device_->Reset(params_) != gfx::Result::Ok) return;
      if (deviceReset_) deviceReset_(*device_, device_->GetBackBuffer()->GetDesc());
    }
    lost_ = false;
  }
  double time = GetTime();
  // The first step after creation measures from 0, since lastTime_ was reset there.
  float elapsed = float(std::max(0.0, time - lastTime_));
  lastTime_ = time;
  // Frame move runs even while rendering is paused, so animation follows the clock.
  if (frameMove_) frameMove_(*device_, time, elapsed);
  if (IsRenderingPaused()) return;
  if (frameRender_) frameRender_(*device_, time, elapsed);
  if (device_->Present() == gfx::Result::DeviceLost) lost_ = true;
}

}  // namespace dxut
