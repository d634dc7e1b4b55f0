// The device resource cache: every request kind and caching rule.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gfx_test_util.h"
#include "platform/image/dds.h"
#include "player/render_utils.h"
#include "player/resource_cache.h"
#include "test_images.h"
#include "x_files.h"

using namespace gfx;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> SmallPng(int w, int h, uint8_t red) {
  return test::EncodePng(w, h, 3, [&](int, int) { return std::array<uint8_t, 4>{red, 0, 0, 255}; });
}

ResourceSource Source(const std::string& path, std::vector<uint8_t> bytes, int32_t id,
                      const std::string& module) {
  ResourceSource s;
  s.name = doc::Utf16FromUtf8(path);
  s.data = std::move(bytes);
  s.resourceId = id;
  s.library = doc::Utf16FromUtf8(module);
  return s;
}

// A module root of our own with the module "pics.dll" and the program's shared pictures.
class CacheTest : public test::Device2DTest {
 protected:
  void SetUp() override {
    Device2DTest::SetUp();
    cache_ = std::make_unique<DS_ResourceCache>(d());
    root_ = fs::temp_directory_path() / ("sp_cache_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    WriteFile(root_ / "pics.dll" / "DDS" / "5.png", SmallPng(6, 3, 200));
    WriteFile(root_ / "pics.dll" / "DDS" / "69.x", test::Bytes(test::CubeText()));
    Image a8{Format::A8, 8, 4, {std::vector<uint8_t>(32, 9)}};
    WriteFile(root_ / "sceneporter" / "DDS" / "54.dds", EncodeDds(a8));
    setenv("SCENEPORTER_MODULES", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SCENEPORTER_MODULES");
    fs::remove_all(root_);
  }
  fs::path root_;
  std::unique_ptr<DS_ResourceCache> cache_;
};

}  // namespace

TEST_F(CacheTest, EmbeddedPictureIsRoundedUpAndKeepsItsSourceSize) {
  std::vector<uint8_t> jpg = test::EncodeJpeg(800, 600);
  TextureInfo a = cache_->GetImageTexture(Source("C:\\pics\\lake.jpg", jpg, 0, ""));
  ASSERT_NE(a.texture, nullptr);
  EXPECT_EQ(a.texture->Width(), 1024u);
  EXPECT_EQ(a.texture->Height(), 1024u);
  EXPECT_EQ(a.texture->LevelCount(), 1u);
  EXPECT_EQ(a.width, 800u);
  EXPECT_EQ(a.height, 600u);
  EXPECT_FLOAT_EQ(a.aspect, 0.75f);
  // Embedded bytes of a source with a path are not cached: a new texture per request.
  TextureInfo b = cache_->GetImageTexture(Source("C:\\pics\\lake.jpg", jpg, 0, ""));
  EXPECT_NE(a.texture, b.texture);
}

TEST_F(CacheTest, PictureFileIsLoadedOncePerPath) {
  fs::path file = root_ / "disk.png";
  WriteFile(file, SmallPng(5, 5, 10));
  TextureInfo a = cache_->GetImageTexture(Source(file.string(), {}, 0, ""));
  TextureInfo b = cache_->GetImageTexture(Source(file.string(), {}, 0, ""));
  ASSERT_NE(a.texture, nullptr);
  EXPECT_EQ(a.texture, b.texture);
  EXPECT_EQ(a.texture->Width(), 8u);
  EXPECT_EQ(b.width, 5u);
  // A missing file gives an empty record and is tried again.
  TextureInfo missing = cache_->GetImageTexture(Source((root_ / "none.png").string(), {}, 0, ""));
  EXPECT_EQ(missing.texture, nullptr);
  WriteFile(root_ / "none.png", SmallPng(2, 2, 10));
  EXPECT_NE(cache_->GetImageTexture(Source((root_ / "none.png").string(), {}, 0, "")).texture,
            nullptr);
}

TEST_F(CacheTest, ModuleResourcesAreCachedByModuleAndIdWithEmbeddedFallback) {
  TextureInfo a = cache_->GetImageTexture(Source("", {}, 5, "Pics.DLL"));
  ASSERT_NE(a.texture, nullptr);
  EXPECT_EQ(a.width, 6u);
  EXPECT_FLOAT_EQ(a.aspect, 0.5f);
  EXPECT_EQ(cache_->GetImageTexture(Source("", {}, 5, "pics.dll")).texture, a.texture);
  // The module lacks resource 17: the embedded bytes stand in, and are kept under (module, 17).
  TextureInfo b = cache_->GetImageTexture(Source("", SmallPng(4, 2, 1), 17, "pics.dll"));
  ASSERT_NE(b.texture, nullptr);
  EXPECT_EQ(b.width, 4u);
  EXPECT_EQ(cache_->GetImageTexture(Source("", {}, 17, "pics.dll")).texture, b.texture);
}

TEST_F(CacheTest, MissingModuleWithoutBytesGivesThe800By600RecordAndIsRetried) {
  TextureInfo a = cache_->GetImageTexture(Source("", {}, 5, "common_res.dll"));
  EXPECT_EQ(a.texture, nullptr);
  EXPECT_EQ(a.width, 800u);
  EXPECT_EQ(a.height, 600u);
  EXPECT_FLOAT_EQ(a.aspect, 0.75f);
  EXPECT_FALSE(cache_->GetModule(u"common_res.dll").has_value());
  // Stored under (module, number) but empty, so the next request tries again.
  TextureInfo b = cache_->GetImageTexture(Source("", SmallPng(3, 3, 5), 5, "common_res.dll"));
  ASSERT_NE(b.texture, nullptr);
  EXPECT_EQ(b.width, 3u);
  EXPECT_EQ(cache_->GetImageTexture(Source("", {}, 5, "common_res.dll")).texture, b.texture);
  // Another picture of the missing module keeps its own copy.
  TextureInfo c = cache_->GetImageTexture(Source("", SmallPng(2, 4, 9), 6, "common_res.dll"));
  ASSERT_NE(c.texture, nullptr);
  EXPECT_NE(c.texture, b.texture);
  EXPECT_EQ(c.height, 4u);
  // Unreadable bytes give an empty record, never a crash.
  std::vector<uint8_t> junk(64, 0x5A);
  EXPECT_EQ(cache_->GetImageTexture(Source("x.png", junk, 0, "")).texture, nullptr);
}

TEST_F(CacheTest, SharedTexturesHaveFullMipChainsAndFailuresAreRetried) {
  TexturePtr t = cache_->GetSharedTexture(54);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->LevelCount(), FullMipCount(8, 4));
  EXPECT_EQ(t->GetFormat(), Format::A8);
  EXPECT_EQ(cache_->GetSharedTexture(54), t);
  EXPECT_EQ(cache_->GetSharedTexture(61), nullptr);
  Image a8{Format::A8, 2, 2, {std::vector<uint8_t>(4, 1)}};
  WriteFile(root_ / "sceneporter" / "DDS" / "61.dds", EncodeDds(a8));
  EXPECT_NE(cache_->GetSharedTexture(61), nullptr);
}

TEST_F(CacheTest, MeshesFromModulesAreSharedOthersAreLoadedPerRequest) {
  MeshBuffers a = cache_->GetMesh(Source("", {}, 69, "pics.dll"), 32);
  ASSERT_NE(a.vertexBuffer, nullptr);
  EXPECT_EQ(a.vertexCount, 8u);
  EXPECT_EQ(a.faceCount, 12u);
  EXPECT_NEAR(a.radius, std::sqrt(3.0f), 1e-5f);
  EXPECT_EQ(a.indexBuffer->Size(), 12u * 6);
  EXPECT_EQ(a.vertexBuffer->Size(), 8u * 32);
  MeshBuffers b = cache_->GetMesh(Source("", {}, 69, "pics.dll"), 32);
  EXPECT_EQ(a.vertexBuffer, b.vertexBuffer);
  EXPECT_EQ(a.indexBuffer, b.indexBuffer);

  // Embedded bytes when the module is missing: loaded anew each time.
  std::vector<uint8_t> bin = test::CubeBinary();
  MeshBuffers c = cache_->GetMesh(Source("", bin, 68, "common_res.dll"), 32);
  MeshBuffers d = cache_->GetMesh(Source("", bin, 68, "common_res.dll"), 32);
  EXPECT_EQ(c.faceCount, 12u);
  EXPECT_NE(c.vertexBuffer, d.vertexBuffer);
  // The vertex data is the loader's 32-byte layout, position first.
  float first[8];
  std::memcpy(first, c.vertexBuffer->Data(), sizeof first);
  EXPECT_FLOAT_EQ(std::fabs(first[0]), 1.0f);
  EXPECT_NEAR(first[3] * first[3] + first[4] * first[4] + first[5] * first[5], 1.0f, 1e-5f);

  // A path when there are no bytes; a corrupt mesh gives empty buffers.
  fs::path file = root_ / "tetra.x";
  WriteFile(file, test::Bytes(test::TetraText()));
  EXPECT_EQ(cache_->GetMesh(Source(file.string(), {}, 3, ""), 32).faceCount, 2u);
  MeshBuffers bad = cache_->GetMesh(Source("", {1, 2, 3}, 4, ""), 32);
  EXPECT_EQ(bad.vertexBuffer, nullptr);
  EXPECT_EQ(bad.vertexCount, 0u);
}
