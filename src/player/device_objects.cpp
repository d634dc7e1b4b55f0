/*
 * Builds the document's device objects. Image textures come from the resource cache. Brushes,
 * meshes and effects are made on the device from raw bytes, and empty input gives a null handle.
 * Lost-device and reset notices are passed straight to the effect.
 */
#include "player/device_objects.h"

#include "platform/effect/effect.h"
#include "platform/gfx/d3dx_texture.h"
#include "player/resource_cache.h"

namespace player {

doc::ImageResult CacheDeviceObjects::ImageTexture(const ResRecord& record) {
  TextureInfo info = cache_.GetImageTexture(record);
  return {info.texture, info.width, info.height, info.aspect};
}

doc::TextureHandle CacheDeviceObjects::BrushTexture(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  // Brushes are painted at their final size: top level only, point filtered.
  gfx::TextureLoad load;
  // The size is fixed at gfx::kSourceSize with a single level, so no mip chain is built.
  load.width = load.height = gfx::kSourceSize;
  load.mipLevels = 1;
  load.filter = gfx::Filter::Point;
  load.mipFilter = gfx::Filter::None;
  return gfx::CreateTextureFromMemory(device_, bytes.data(), bytes.size(), load, nullptr);
}

doc::MeshResult CacheDeviceObjects::Mesh(const std::vector<uint8_t>& bytes, uint32_t vertexStride) {
  auto mesh =
      std::make_shared<MeshBuffers>(LoadMeshBuffers(device_, &bytes, ds_string(), vertexStride));
  const uint32_t count = mesh->vertexCount;
  // A mesh that loads no vertices comes back as a null handle with count 0.
  return {count ? mesh : nullptr, count};
}

doc::EffectHandle CacheDeviceObjects::Effect(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  return gfx::Effect::Create(device_, bytes.data(), bytes.size());
}

// The effect is dereferenced without a null check, so callers must pass one that exists.
void CacheDeviceObjects::EffectLost(const doc::EffectHandle& effect) { effect->OnLostDevice(); }

void CacheDeviceObjects::EffectReset(const doc::EffectHandle& effect) { effect->OnResetDevice(); }

}  // namespace player
