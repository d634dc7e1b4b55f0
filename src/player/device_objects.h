/*
 * Implements the document's device-object interface on top of one device and one resource cache.
 */
#pragma once
// Device objects for the document resources, made through the resource cache on the device.
#include "document/device_objects.h"
#include "platform/gfx/device.h"

class DS_ResourceCache;

namespace player {

class CacheDeviceObjects : public doc::DeviceObjects {
 public:
  CacheDeviceObjects(gfx::Device& device, DS_ResourceCache& cache)
      : device_(device), cache_(cache) {}

  doc::ImageResult ImageTexture(const ResRecord& record) override;
  doc::TextureHandle BrushTexture(const std::vector<uint8_t>& bytes) override;
  doc::MeshResult Mesh(const std::vector<uint8_t>& bytes, uint32_t vertexStride) override;
  doc::EffectHandle Effect(const std::vector<uint8_t>& bytes) override;
  void EffectLost(const doc::EffectHandle& effect) override;
  void EffectReset(const doc::EffectHandle& effect) override;

 private:
  // Both members are references that are never owned, so the device and the cache must outlive
  // this object.
  gfx::Device& device_;
  DS_ResourceCache& cache_;
};

}  // namespace player
