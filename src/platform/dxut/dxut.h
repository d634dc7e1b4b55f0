#pragma once
// A small stand-in for the DirectX sample framework: device creation with the acceptance and
// settings callbacks, the five device and frame callbacks, the framework clock with nested pause
// counters, and the frame step with its lost-device and reset protocol. Clock, sleeping and
// device creation come from the platform given at construction, so tests drive them.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/device.h"

namespace dxut {

using WindowHandle = uintptr_t;

struct DeviceCaps {
  bool bumpEnvMap = false;          // texture operation caps include bump environment mapping
  bool bumpTextureFormat = false;   // V8U8 textures can be created
};

using FrameMoveCallback = std::function<void(gfx::Device&, double time, float elapsed)>;
using FrameRenderCallback = std::function<gfx::Result(gfx::Device&, double time, float elapsed)>;
using DeviceCreatedCallback = std::function<gfx::Result(gfx::Device&, const gfx::SurfaceDesc&)>;
using DeviceResetCallback = std::function<gfx::Result(gfx::Device&, const gfx::SurfaceDesc&)>;
using DeviceLostCallback = std::function<void()>;
using DeviceAcceptableCallback = std::function<bool(const DeviceCaps&, bool windowed)>;
using ModifySettingsCallback = std::function<bool(gfx::PresentParameters&)>;

struct Platform {
  std::function<double()> now;                 // seconds, monotonic
  std::function<void(int milliseconds)> sleep;
  std::function<std::shared_ptr<gfx::Device>(WindowHandle, const gfx::PresentParameters&)> createDevice;
};

// The platform of a real run: steady clock, real sleeps, a device on the window.
Platform SystemPlatform(
    std::function<std::shared_ptr<gfx::Device>(WindowHandle, const gfx::PresentParameters&)> createDevice);

class Framework {
 public:
  explicit Framework(Platform platform);
  ~Framework();

  void SetCallbackFrameMove(FrameMoveCallback cb) { frameMove_ = std::move(cb); }
  void SetCallbackDeviceCreated(DeviceCreatedCallback cb) { deviceCreated_ = std::move(cb); }
  void SetCallbackFrameRender(FrameRenderCallback cb) { frameRender_ = std::move(cb); }
  void SetCallbackDeviceReset(DeviceResetCallback cb) { deviceReset_ = std::move(cb); }
  void SetCallbackDeviceLost(DeviceLostCallback cb) { deviceLost_ = std::move(cb); }

  // No command line is parsed and no message boxes are shown here whatever the flags say.
  gfx::Result Init(bool parseCommandLine, bool showMessageBoxes);
  // Concerns full-screen devices only, which this framework never makes.
  void SetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen);
  gfx::Result SetWindow(WindowHandle focus, WindowHandle deviceFullScreen, WindowHandle deviceWindowed);
  // Makes the windowed device of the suggested size after both callbacks agree; runs the
  // device-created and then the device-reset callback; starts the clock.
  gfx::Result CreateDevice(bool windowed, uint32_t width, uint32_t height,
                           DeviceAcceptableCallback acceptable, ModifySettingsCallback modify);

  // New presentation parameters (the window changed size or the monitors moved): the device is
  // reset to them with the device-lost and device-reset callbacks, as a lost device would be.
  gfx::Result ChangePresentation(const gfx::PresentParameters& params);
  // One frame step.
  void Render3DEnvironment();
  // Gives the device a back buffer of another size, through the lost and reset callbacks as a
  // lost device gets its reset.
  gfx::Result ChangeBackBuffer(uint32_t width, uint32_t height);
  // Pauses nest: each kind keeps a counter that never drops below zero.
  void Pause(bool pauseTime, bool pauseRendering);

  gfx::Device* GetDevice() const { return device_.get(); }
  const std::shared_ptr<gfx::Device>& GetDeviceShared() const { return device_; }
  WindowHandle GetHWND() const { return windowed_; }
  bool IsTimePaused() const { return timePauses_ > 0; }
  bool IsRenderingPaused() const { return renderPauses_ > 0; }
  bool IsDeviceLost() const { return lost_; }
  // Framework time: seconds since the clock started, not counting paused time.
  double GetTime() const;

 private:
  Platform platform_;
  FrameMoveCallback frameMove_;
  FrameRenderCallback frameRender_;
  DeviceCreatedCallback deviceCreated_;
  DeviceResetCallback deviceReset_;
  DeviceLostCallback deviceLost_;
  bool initialised_ = false;
  WindowHandle focus_ = 0, fullScreen_ = 0, windowed_ = 0;
  std::shared_ptr<gfx::Device> device_;
  gfx::PresentParameters params_;
  bool lost_ = false;
  int timePauses_ = 0, renderPauses_ = 0;
  double start_ = 0, stoppedAt_ = 0, pausedTotal_ = 0, lastTime_ = 0;
};

}  // namespace dxut
