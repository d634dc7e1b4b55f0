#pragma once
// Device objects for the document resources, made through the resource cache on the device.
#include "document/device_objects.h"

namespace player {

class CacheDeviceObjects : public doc::DeviceObjects {
 public:
  doc::ImageResult ImageTexture(const ResRecord& record) override;
  doc::TextureHandle BrushTexture(const std::vector<uint8_t>& bytes) override;
  doc::MeshResult Mesh(const std::vector<uint8_t>& bytes, uint32_t vertexStride) override;
  doc::EffectHandle Effect(const std::vector<uint8_t>& bytes) override;
  void EffectLost(const doc::EffectHandle& effect) override;
  void EffectReset(const doc::EffectHandle& effect) override;
};

}  // namespace player
