// The framework stand-in driven by a fake clock: callback protocol, pause counters, frame step
// and the lost-device protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dxut/dxut.h"

namespace {

// Builds a Framework whose clock, sleep and device creation are lambdas over the fixture's own
// fields. Each test moves time by editing clock_ and reads the order of framework calls back from
// log_.
class DxutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // device_ is static, so the headless device is made once and shared by every test. Reset puts
    // it back to 32x24 because an earlier test may have left another presentation on it.
    if (!device_) device_ = gfx::Device::CreateHeadless(32, 24);
    ASSERT_NE(device_, nullptr);
    device_->Reset({32, 24});
    dxut::Platform p;
    p.now = [this] { return clock_; };
    // Sleeping advances the fake clock by ms/1000 seconds, so a paused or lost-device frame still
    // moves time. The log entry lets tests assert each wait.
    p.sleep = [this](int ms) {
      log_.push_back("sleep " + std::to_string(ms));
      clock_ += ms / 1000.0;
    };
    // Hands back the shared device whatever window or parameters arrive; the log line records the
    // back-buffer size the framework settled on.
    p.createDevice = [this](dxut::WindowHandle, const gfx::PresentParameters& pp) {
      log_.push_back("create " + std::to_string(pp.backBufferWidth) + "x" + std::to_string(pp.backBufferHeight));
      return device_;
    };
    fw_ = std::make_unique<dxut::Framework>(p);
    fw_->SetCallbackFrameMove([this](gfx::Device&, double t, float) {
      log_.push_back("move");
      times_.push_back(t);
    });
    fw_->SetCallbackDeviceCreated([this](gfx::Device&, const gfx::SurfaceDesc&) {
      log_.push_back("created");
      return gfx::Result::Ok;
    });
    fw_->SetCallbackFrameRender([this](gfx::Device&, double, float) {
      log_.push_back("render");
      return gfx::Result::Ok;
    });
    fw_->SetCallbackDeviceReset([this](gfx::Device&, const gfx::SurfaceDesc&) {
      log_.push_back("reset");
      return gfx::Result::Ok;
    });
    fw_->SetCallbackDeviceLost([this] { log_.push_back("lost"); });
  }

  // Creates a device through the same Init, SetWindow, CreateDevice order the first test checks,
  // forcing 32x24 in the settings callback, then clears the log so assertions see only later
  // calls.
  void Create() {
    ASSERT_EQ(fw_->Init(false, false), gfx::Result::Ok);
    ASSERT_EQ(fw_->SetWindow(7, 7, 7), gfx::Result::Ok);
    ASSERT_EQ(fw_->CreateDevice(true, 640, 480, nullptr, [](gfx::PresentParameters& pp) {
      pp.backBufferWidth = 32;
      pp.backBufferHeight = 24;
      return true;
    }), gfx::Result::Ok);
    log_.clear();
  }

  // Each call returns only the entries from one Render3DEnvironment frame.
  std::vector<std::string> Step() {
    log_.clear();
    fw_->Render3DEnvironment();
    return log_;
  }

  static inline std::shared_ptr<gfx::Device> device_;
  // The clock starts at 100 while FrameMove times start near zero (1.5 after adding 1.5), which
  // shows the framework measures scene time from its own start.
  double clock_ = 100.0;
  std::vector<std::string> log_;
  std::vector<double> times_;
  std::unique_ptr<dxut::Framework> fw_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(DxutTest, CreationAsksTheCallbacksThenRunsCreatedAndReset) {
  EXPECT_EQ(fw_->SetWindow(1, 1, 1), gfx::Result::InvalidCall);  // before Init
  ASSERT_EQ(fw_->Init(false, false), gfx::Result::Ok);
  ASSERT_EQ(fw_->SetWindow(7, 7, 7), gfx::Result::Ok);
  dxut::DeviceCaps seen;
  // The caps callback sees the device caps; returning false rejects the device, so CreateDevice
  // fails, no device is kept and no callback runs.
  EXPECT_EQ(fw_->CreateDevice(true, 640, 480, [&](const dxut::DeviceCaps& c, bool) {
    seen = c;
    return false;
  }, nullptr), gfx::Result::Fail);
  EXPECT_TRUE(seen.bumpEnvMap);
  EXPECT_TRUE(seen.bumpTextureFormat);
  EXPECT_EQ(fw_->GetDevice(), nullptr);
  EXPECT_EQ(log_, Log{});
  // The settings callback chooses the back-buffer size.
  ASSERT_EQ(fw_->CreateDevice(true, 640, 480, nullptr, [](gfx::PresentParameters& pp) {
    pp.backBufferWidth = 32;
    pp.backBufferHeight = 24;
    return true;
  }), gfx::Result::Ok);
  // On success the device is made with the size the settings callback chose, then the created
  // callback runs before the reset callback.
  EXPECT_EQ(log_, (Log{"create 32x24", "created", "reset"}));
  EXPECT_EQ(fw_->GetHWND(), 7u);
}

TEST_F(DxutTest, FrameStepMovesRendersAndPresentsOnTheFrameworkClock) {
  Create();
  // Trace: 101.5 on the clock minus the start of 100 gives the 1.5 checked below; adding 0.25
  // gives 1.75.
  clock_ += 1.5;
  EXPECT_EQ(Step(), (Log{"move", "render"}));
  clock_ += 0.25;
  Step();
  ASSERT_EQ(times_.size(), 2u);
  EXPECT_DOUBLE_EQ(times_[0], 1.5);
  EXPECT_DOUBLE_EQ(times_[1], 1.75);
}

TEST_F(DxutTest, PausesNestAndFreezeTime) {
  Create();
  clock_ += 2.0;
  // Two pauses need two resumes: after the first resume rendering is still paused.
  fw_->Pause(true, true);
  fw_->Pause(true, true);
  clock_ += 10.0;
  // Paused: sleep first, move with the frozen time, no render.
  EXPECT_EQ(Step(), (Log{"sleep 100", "move"}));
  fw_->Pause(false, false);
  EXPECT_TRUE(fw_->IsRenderingPaused());
  EXPECT_EQ(Step(), (Log{"sleep 100", "move"}));
  fw_->Pause(false, false);
  EXPECT_EQ(Step(), (Log{"move", "render"}));
  // Scene time continues from where it stopped, not counting the pause.
  EXPECT_DOUBLE_EQ(times_.front(), 2.0);
  EXPECT_DOUBLE_EQ(times_.back(), 2.0);
  // Counters never go below zero: one pause after extra resumes pauses at once.
  fw_->Pause(false, false);
  fw_->Pause(true, true);
  EXPECT_TRUE(fw_->IsTimePaused());
  EXPECT_TRUE(fw_->IsRenderingPaused());
}

TEST_F(DxutTest, LostDeviceWaitsThenResetsWithTheCallbacks) {
  Create();
  // The frame that calls Present still moves and renders; the loss only shows afterwards in
  // IsDeviceLost.
  device_->SimulateDeviceLoss(1);
  EXPECT_EQ(Step(), (Log{"move", "render"}));  // Present reports the loss
  EXPECT_TRUE(fw_->IsDeviceLost());
  // While still lost a frame only sleeps: no move, render or callbacks.
  EXPECT_EQ(Step(), (Log{"sleep 100", "sleep 50"}));  // still lost
  // Recovery runs the lost callback before the reset callback, then the same frame moves and
  // renders normally.
  EXPECT_EQ(Step(), (Log{"sleep 100", "lost", "reset", "move", "render"}));
  EXPECT_FALSE(fw_->IsDeviceLost());
  EXPECT_EQ(Step(), (Log{"move", "render"}));
}

TEST_F(DxutTest, NewPresentationResetsTheDeviceToItAndLaterResetsKeepIt) {
  Create();
  gfx::PresentParameters two_monitors;
  two_monitors.backBufferWidth = 20;
  two_monitors.backBufferHeight = 16;
  two_monitors.outputs = {{0, 0, 20, 16}, {20, 0, 20, 16}};
  two_monitors.windowHeight = 16;
  // ChangePresentation resets at once, without a frame step, so the log holds lost then reset.
  ASSERT_EQ(fw_->ChangePresentation(two_monitors), gfx::Result::Ok);
  EXPECT_EQ(log_, (Log{"lost", "reset"}));
  EXPECT_EQ(device_->GetBackBuffer()->Width(), 20u);
  EXPECT_EQ(device_->GetPresentParameters(), two_monitors);
  EXPECT_EQ(Step(), (Log{"move", "render"}));

  // A device lost afterwards comes back with the new presentation, not the first one.
  device_->SimulateDeviceLoss(0);
  // This frame sees the loss; the next one resets with the stored parameters, which must be
  // two_monitors.
  Step();
  EXPECT_EQ(Step(), (Log{"sleep 100", "lost", "reset", "move", "render"}));
  EXPECT_EQ(device_->GetPresentParameters(), two_monitors);
  // A default PresentParameters carries no back-buffer size and is refused.
  EXPECT_EQ(fw_->ChangePresentation(gfx::PresentParameters{}), gfx::Result::InvalidCall) << "no size";
}
