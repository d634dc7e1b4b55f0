#pragma once
// What every image test shares: one headless device per test program, pictures made from
// functions, and reading and comparing the pixels of what was drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/device.h"

namespace test {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

inline Rgba Unpack(gfx::Color c) {
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

inline gfx::Color Pack(int r, int g, int b, int a) {
  return gfx::Color(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
}

// Pixel (x, y) of an A8R8G8B8 image, top row first.
inline Rgba PixelAt(const gfx::Image& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.levels[0][(size_t(y) * img.width + x) * 4];
  return {p[2], p[1], p[0], p[3]};
}

// Each channel within tol; alpha only when asked (what is drawn over an opaque frame keeps the
// frame's alpha only where the device masks it).
inline ::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tol = 3,
                                       bool checkAlpha = false) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
      std::abs(got.b - want.b) <= tol && (!checkAlpha || std::abs(got.a - want.a) <= tol))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << "," << got.g << "," << got.b << "," << got.a << ") want (" << want.r
         << "," << want.g << "," << want.b << "," << want.a << ")";
}

// An A8R8G8B8 image whose texels come from a function returning 0xAARRGGBB.
inline gfx::Image MakeImage(uint32_t w, uint32_t h,
                            const std::function<gfx::Color(int, int)>& texel) {
  gfx::Image img{gfx::Format::A8R8G8B8, w, h, {std::vector<uint8_t>(size_t(w) * h * 4)}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const gfx::Color c = texel(int(x), int(y));
      std::memcpy(&img.levels[0][(size_t(y) * w + x) * 4], &c, 4);
    }
  return img;
}

inline gfx::TexturePtr MakeTexture(gfx::Device& d, uint32_t w, uint32_t h,
                                   const std::function<gfx::Color(int, int)>& texel) {
  return d.CreateTextureFromImage(MakeImage(w, h, texel));
}

// The headless device of the fixture's profile, shared by every test of the program that asks
// for that profile; each test starts with a fresh back buffer of its fixture's size, cleared to
// opaque black.
class DeviceTest : public ::testing::Test {
 protected:
  // The profile the device is made with: the renderer's own unless a fixture forces one.
  virtual std::optional<gfx::Profile> ForcedProfile() const { return std::nullopt; }
  void SetUp() override {
    const std::optional<gfx::Profile> profile = ForcedProfile();
    std::shared_ptr<gfx::Device>& shared = SharedDevices()[!profile                            ? 0
                                                           : profile->filteredFetchesExpensive ? 2
                                                                                               : 1];
    if (!shared) shared = gfx::Device::CreateHeadless(64, 48, profile);
    device_ = shared;
    ASSERT_NE(device_, nullptr) << "no headless GL device";
  }
  // A back buffer of w x h, cleared to opaque black.
  void Resize(uint32_t w, uint32_t h) {
    device_->Reset({w, h});
    Clear();
  }
  void Clear() { device_->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0); }
  gfx::Device& d() { return *device_; }
  gfx::Image Shot() { return device_->ReadBackBuffer(); }

  std::shared_ptr<gfx::Device> device_;

 private:
  // The renderer's own, the GPU's and the software renderer's.
  static std::shared_ptr<gfx::Device> (&SharedDevices())[3] {
    static std::shared_ptr<gfx::Device> devices[3];
    return devices;
  }
};

// For fixtures whose tests run under both profiles.
inline std::string ProfileName(const testing::TestParamInfo<gfx::Profile>& info) {
  return info.param.filteredFetchesExpensive ? "Software" : "Gpu";
}

}  // namespace test
