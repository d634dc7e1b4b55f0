#pragma once
// The cache through which every texture and mesh of the scene is created on the player's device,
// so a picture or mesh referenced by several items is loaded once. (Scene tier, like
// render_utils.*; the rest of this folder is the player.)
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "document/stream.h"
#include "platform/gfx/d3dx_texture.h"
#include "platform/gfx/device.h"

// The result of a texture request; copies share the texture.
struct TextureInfo {
  gfx::TexturePtr texture;  // null when loading failed
  uint32_t width = 0;       // of the source image, not of the texture
  uint32_t height = 0;
  float aspect = 1.0f;  // height / width of the source image
};

// The result of a mesh request: 32-byte position-normal-UV vertices and 16-bit indices.
struct MeshBuffers {
  gfx::VertexBufferPtr vertexBuffer;
  gfx::IndexBufferPtr indexBuffer;
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  float radius = 0;
  float centre[3] = {0, 0, 0};
};

// A resource module loaded by file name; handles are never reused.
using ModuleHandle = int32_t;

// An image or mesh source as the cache reads a file link: `name` is the path (may be empty),
// `data` the embedded bytes, `resourceId` and `library` the resource and its module.
using ResourceSource = ResRecord;

class DS_ResourceCache {
 public:
  explicit DS_ResourceCache(gfx::Device& device) : device_(device) {}
  DS_ResourceCache(const DS_ResourceCache&) = delete;
  DS_ResourceCache& operator=(const DS_ResourceCache&) = delete;

  // A texture of the program's own resources by number (full mip chain); null on failure,
  // which is retried on the next request.
  gfx::TexturePtr GetSharedTexture(int32_t number);
  TextureInfo GetImageTexture(const ResourceSource& source);
  MeshBuffers GetMesh(const ResourceSource& source, uint32_t vertexStride);
  // Whether the module exists; a failure is not remembered, so it is tried again next time.
  std::optional<ModuleHandle> GetModule(const ds_string& name);

 private:
  gfx::TexturePtr FromBytes(const std::vector<uint8_t>& bytes, const gfx::TextureLoad& load,
                            gfx::ImageInfo* info);

  gfx::Device& device_;
  std::map<int32_t, gfx::TexturePtr> sharedTextures_;
  std::map<ds_string, TextureInfo> texturesByPath_;
  std::map<std::pair<ModuleHandle, int32_t>, TextureInfo> texturesByModule_;
  std::map<std::pair<ds_string, int32_t>, TextureInfo> texturesByName_;  // module absent
  std::map<int32_t, std::vector<MeshBuffers>> meshes_;
  std::map<ds_string, ModuleHandle> modules_;
};

// One mesh from `.x` bytes (or a file when bytes is null) as the cache loads it; empty buffers
// when it cannot be read.
MeshBuffers LoadMeshBuffers(gfx::Device& device, const std::vector<uint8_t>* bytes,
                            const ds_string& path, uint32_t vertexStride);
