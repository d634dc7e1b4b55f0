#pragma once
// Shared fixture of the scene rendering tests: one headless device per program (resized per
// test), document resources whose module pictures come from images made in the test, and a
// view record restored afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "constructors/view_obj_ctrl.h"
#include "document/doc_res_manager.h"
#include "platform/gfx/device.h"
#include "player/render_utils.h"
#include "render/random.h"

namespace rt {

constexpr const char16_t* kModule = u"test_pictures.dll";

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline Rgb RgbOf(uint32_t argb) {
  return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tol = 3) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
      std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
         << want.g << "," << want.b << ")";
}

// An A8R8G8B8 image whose texels come from a function returning 0xAARRGGBB.
inline gfx::Image MakeImage(uint32_t w, uint32_t h,
                            const std::function<uint32_t(int, int)>& texel) {
  gfx::Image img{gfx::Format::A8R8G8B8, w, h, {std::vector<uint8_t>(size_t(w) * h * 4)}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = texel(int(x), int(y));
      std::memcpy(&img.levels[0][(size_t(y) * w + x) * 4], &c, 4);
    }
  return img;
}

// Textures for records naming resources of kModule, made from images registered by number.
// Pixel (x, y) of an A8R8G8B8 image, top row first.
inline Rgb At(const gfx::Image& img, int x, int y) {
  uint32_t c;
  std::memcpy(&c, &img.levels[0][(size_t(y) * img.width + size_t(x)) * 4], 4);
  return RgbOf(c);
}

// Textures for records naming resources of kModule, made from images registered by number. A
// picture may report a source size other than its texels, as the cache does for pictures it
// rounded up to powers of two.
class PictureObjects : public doc::DeviceObjects {
 public:
  struct Picture {
    gfx::Image image;
    uint32_t width = 0, height = 0;  // 0: the image's own
  };
  std::map<int32_t, Picture> images;
  doc::ImageResult ImageTexture(const ResRecord& record) override {
    auto it = images.find(record.resourceId);
    gfx::Device* d = DS_Device();
    if (it == images.end() || !d) return {};
    const Picture& p = it->second;
    const uint32_t w = p.width ? p.width : p.image.width;
    const uint32_t h = p.height ? p.height : p.image.height;
    return {d->CreateTextureFromImage(p.image), w, h, float(h) / float(w)};
  }
  doc::TextureHandle BrushTexture(const std::vector<uint8_t>&) override { return nullptr; }
  doc::MeshResult Mesh(const std::vector<uint8_t>&, uint32_t) override { return {}; }
  doc::EffectHandle Effect(const std::vector<uint8_t>&) override { return nullptr; }
  void EffectLost(const doc::EffectHandle&) override {}
  void EffectReset(const doc::EffectHandle&) override {}
};

class SceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!device_) device_ = gfx::Device::CreateHeadless(160, 120);
  }
  void SetUp() override {
    ASSERT_NE(device_, nullptr) << "no headless GL device";
    savedView_ = ViewRecord();
    DS_SetDevice(device_);
    doc::SetDeviceObjects(&pictures);
    scene_random::Reset();
    Resize(160, 120);
  }
  void TearDown() override {
    doc::SetDeviceObjects(nullptr);
    DS_SetDevice(nullptr);
    ViewRecord() = savedView_;
  }
  // A fresh back buffer of w x h, cleared to opaque black as each frame starts.
  void Resize(uint32_t w, uint32_t h) {
    device_->Reset({w, h});
    Clear();
  }
  void Clear() { device_->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0); }
  gfx::Device& d() { return *device_; }
  gfx::Image Shot() { return device_->ReadBackBuffer(); }
  // Registers a picture as resource `number` of the test module.
  void AddPicture(int32_t number, gfx::Image image) {
    pictures.images[number] = {std::move(image)};
  }

  PictureObjects pictures;
  DS_DocResManager resources;
  DS_DocResManager::ScopedCurrent useResources{&resources};
  static inline std::shared_ptr<gfx::Device> device_;

 private:
  DS_ViewRecord savedView_;
};

// A picture region of 800 x 600 pixels and the scene's random sequence from its start, for the
// motion rules of sprites; the view record is restored afterwards.
class PictureRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ViewRecord();
    ViewRecord().referenceWidth = 800;
    ViewRecord().referenceHeight = 600;
    scene_random::Reset();
  }
  void TearDown() override { ViewRecord() = saved_; }

 private:
  DS_ViewRecord saved_;
};

}  // namespace rt
