#pragma once
// What the document resources need from the graphics side: device objects made from embedded
// bytes. The player hands an implementation over its resource cache to the document it reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/stream.h"

namespace doc {}  // namespace doc

namespace gfx {
class Texture;
class Effect;
}  // namespace gfx
struct MeshBuffers;

namespace doc {

// The device objects the document's resources keep, by their own types; only the graphics side
// needs their definitions.
using TextureHandle = std::shared_ptr<gfx::Texture>;
using MeshHandle = std::shared_ptr<MeshBuffers>;
using EffectHandle = std::shared_ptr<gfx::Effect>;

struct ImageResult {
  TextureHandle texture;  // null when the picture could not be made
  uint32_t width = 0;     // of the source image
  uint32_t height = 0;
  float aspect = 1.0f;  // height / width
};

struct MeshResult {
  MeshHandle mesh;
  uint32_t vertexCount = 0;
};

class DeviceObjects {
 public:
  virtual ~DeviceObjects() = default;
  // The texture of a record: its embedded bytes, or its module resource when it has none.
  virtual ImageResult ImageTexture(const ResRecord& record) = 0;
  // A brush texture: top level only, point filtered.
  virtual TextureHandle BrushTexture(const std::vector<uint8_t>& bytes) = 0;
  virtual MeshResult Mesh(const std::vector<uint8_t>& bytes, uint32_t vertexStride) = 0;
  virtual EffectHandle Effect(const std::vector<uint8_t>& bytes) = 0;
  virtual void EffectLost(const EffectHandle& effect) = 0;
  virtual void EffectReset(const EffectHandle& effect) = 0;
};

}  // namespace doc
