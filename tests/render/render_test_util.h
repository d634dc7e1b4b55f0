#pragma once
// Shared fixture of the scene rendering tests: the shared headless device at 160 x 120, the
// context a player hands its scene (device, document resources whose module pictures come from
// images made in the test, resource cache, the scene's own state).
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/device_test.h"
#include "animation/local_time.h"
#include "constructors/view_obj_ctrl.h"
#include "document/doc_res_manager.h"
#include "platform/effect/effect.h"
#include "player/render_utils.h"
#include "player/resource_cache.h"
#include "render/render_context.h"
#include "render/scene_state.h"

namespace rt {

constexpr const char16_t* kModule = u"test_pictures.dll";

// The bytes of a file under assets/ in the source tree (empty when it cannot be read).
inline std::vector<uint8_t> ReadAsset(const std::string& relative) {
  std::ifstream in(std::string(SP_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Textures for records naming resources of kModule, made from images registered by number (a
// picture may report a source size other than its texels, as the cache does for pictures it
// rounded up to powers of two); meshes and effects made from their records' bytes, as the player
// makes them.
class PictureObjects : public doc::DeviceObjects {
 public:
  struct Picture {
    gfx::Image image;
    uint32_t width = 0, height = 0;  // 0: the image's own
  };
  gfx::Device* device = nullptr;
  std::map<int32_t, Picture> images;
  doc::ImageResult ImageTexture(const ResRecord& record) override {
    auto it = images.find(record.resourceId);
    if (it == images.end() || !device) return {};
    const Picture& p = it->second;
    const uint32_t w = p.width ? p.width : p.image.width;
    const uint32_t h = p.height ? p.height : p.image.height;
    return {device->CreateTextureFromImage(p.image), w, h, float(h) / float(w)};
  }
  doc::TextureHandle BrushTexture(const std::vector<uint8_t>&) override { return nullptr; }
  doc::MeshResult Mesh(const std::vector<uint8_t>& bytes, uint32_t stride) override {
    if (!device) return {};
    auto mesh = std::make_shared<MeshBuffers>(LoadMeshBuffers(*device, &bytes, {}, stride));
    return {mesh->vertexCount ? mesh : nullptr, mesh->vertexCount};
  }
  doc::EffectHandle Effect(const std::vector<uint8_t>& bytes) override {
    if (!device || bytes.empty()) return nullptr;
    return gfx::Effect::Create(*device, bytes.data(), bytes.size());
  }
  void EffectLost(const doc::EffectHandle&) override {}
  void EffectReset(const doc::EffectHandle&) override {}
};

class SceneTest : public test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    pictures.device = &d();
    cache_ = std::make_unique<DS_ResourceCache>(d());
    context_ = std::make_unique<DS_RenderContext>(
        DS_RenderContext{d(), resources, *cache_, localTime, scene});
    Resize(160, 120);
  }
  // What the slide hands its light and render objects.
  const DS_RenderContext& Context() const { return *context_; }
  // Registers a picture as resource `number` of the test module.
  void AddPicture(int32_t number, gfx::Image image) {
    pictures.images[number] = {std::move(image)};
  }

  PictureObjects pictures;
  DS_DocResManager resources{&pictures};
  // The time of day clocks read; tests may fix it.
  LocalTimeSource localTime = SystemLocalTime;
  // The scene's view record and random sequence, from its start.
  DS_SceneState scene;

 private:
  std::unique_ptr<DS_ResourceCache> cache_;
  std::unique_ptr<DS_RenderContext> context_;
};

// A scene whose picture is 800 x 600 pixels, its random sequence from the start, for the motion
// rules of sprites: constructors play in it (PlayIn).
class PictureRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.view.referenceWidth = 800;
    scene.view.referenceHeight = 600;
  }

  DS_SceneState scene;
  // A replica of the scene's sequence, to replay the draws a test expects.
  DS_Random replay;
};

}  // namespace rt
