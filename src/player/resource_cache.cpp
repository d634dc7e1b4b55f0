#include "player/resource_cache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "document/resource_module.h"
#include "platform/gfx/d3dx_texture.h"
#include "platform/mesh/x_mesh.h"

namespace {

TextureInfo MakeRecord(gfx::TexturePtr texture, const gfx::ImageInfo& info) {
  TextureInfo r;
  r.texture = std::move(texture);
  r.width = info.width;
  r.height = info.height;
  // A failure leaves whatever size the caller preset; with none the aspect stays 1.
  r.aspect = info.width ? float(info.height) / float(info.width) : 1.0f;
  return r;
}

// One level at the picture's own size, managed, the given filter. Rounding a picture up to powers
// of two would only resample it (its coordinates span it either way) and take more memory.
gfx::TextureLoad SingleLevel(gfx::Filter filter) {
  gfx::TextureLoad load;
  load.width = load.height = gfx::kSourceSize;
  load.mipLevels = 1;
  load.filter = filter;
  return load;
}

bool IsPlainModuleName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

gfx::TexturePtr DS_ResourceCache::FromBytes(const std::vector<uint8_t>& bytes,
                                            const gfx::TextureLoad& load, gfx::ImageInfo* info) {
  if (bytes.empty()) return nullptr;
  return gfx::CreateTextureFromMemory(device_, bytes.data(), bytes.size(), load, info);
}

std::optional<ModuleHandle> DS_ResourceCache::GetModule(const ds_string& name) {
  // Library names are case-insensitive: one module (and handle) per lower-case name, the form
  // its folder has.
  std::string plain = doc::Utf8FromUtf16(name);
  for (char& c : plain)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  ds_string key = doc::Utf16FromUtf8(plain);
  if (auto it = modules_.find(key); it != modules_.end()) return it->second;
  if (!IsPlainModuleName(plain)) return std::nullopt;
  std::error_code ec;
  for (const auto& root : doc::ModuleRoots()) {
    if (std::filesystem::is_directory(root / plain, ec)) {
      ModuleHandle handle = ModuleHandle(modules_.size() + 1);
      modules_[key] = handle;
      return handle;
    }
  }
  return std::nullopt;
}

gfx::TexturePtr DS_ResourceCache::GetSharedTexture(int32_t number) {
  gfx::TexturePtr& entry = sharedTextures_[number];
  if (entry) return entry;
  if (auto bytes = doc::ProgramResource(number, doc::ModuleResourceType::DDS)) {
    gfx::TextureLoad load;
    load.mipLevels = gfx::kDefaultMips;
    load.filter = gfx::Filter::None;
    load.mipFilter = gfx::Filter::Box;
    entry = FromBytes(*bytes, load, nullptr);
  }
  return entry;
}

TextureInfo DS_ResourceCache::GetImageTexture(const ResourceSource& source) {
  // The size is preset, so a picture that cannot be made (missing, or damaged) still has the
  // default 4:3 record: a slide lays its objects out in that space and plays on without it.
  gfx::ImageInfo info;
  info.width = 800;
  info.height = 600;
  if (!source.name.empty()) {
    if (!source.data.empty()) {
      gfx::TexturePtr t = FromBytes(source.data, SingleLevel(gfx::Filter::Point), &info);
      return MakeRecord(std::move(t), info);
    }
    auto it = texturesByPath_.find(source.name);
    if (it != texturesByPath_.end() && it->second.texture) return it->second;
    gfx::TexturePtr t = gfx::CreateTextureFromFile(device_, doc::Utf8FromUtf16(source.name),
                                                   SingleLevel(gfx::Filter::Triangle), &info);
    return texturesByPath_[source.name] = MakeRecord(std::move(t), info);
  }

  if (auto module = GetModule(source.library)) {
    auto key = std::make_pair(*module, source.resourceId);
    auto it = texturesByModule_.find(key);
    if (it != texturesByModule_.end() && it->second.texture) return it->second;
    gfx::TexturePtr t;
    if (auto bytes = doc::LoadModuleResource(source.library, source.resourceId,
                                             doc::ModuleResourceType::DDS))
      t = FromBytes(*bytes, SingleLevel(gfx::Filter::Triangle), &info);
    if (!t) t = FromBytes(source.data, SingleLevel(gfx::Filter::Point), &info);
    return texturesByModule_[key] = MakeRecord(std::move(t), info);
  }

  // Without the module each picture keeps its own embedded copy: keyed by name alone, every
  // picture of the module would show whichever was made first.
  const std::pair<ds_string, int32_t> key{source.library, source.resourceId};
  auto it = texturesByName_.find(key);
  if (it != texturesByName_.end() && it->second.texture) return it->second;
  gfx::TexturePtr t = FromBytes(source.data, SingleLevel(gfx::Filter::Point), &info);
  return texturesByName_[key] = MakeRecord(std::move(t), info);
}

MeshBuffers LoadMeshBuffers(gfx::Device& device, const std::vector<uint8_t>* bytes,
                            const ds_string& path, uint32_t vertexStride) {
  MeshBuffers r;
  gfx::MeshData mesh;
  bool ok = bytes ? gfx::LoadXMesh(bytes->data(), bytes->size(), &mesh)
                  : gfx::LoadXMeshFile(doc::Utf8FromUtf16(path), &mesh);
  if (!ok || vertexStride == 0) return r;
  r.vertexCount = uint32_t(mesh.vertices.size());
  r.faceCount = mesh.FaceCount();
  r.indexBuffer =
      device.CreateIndexBuffer(r.faceCount * 6, gfx::usage::kWriteOnly, gfx::Pool::Managed);
  r.vertexBuffer = device.CreateVertexBuffer(r.vertexCount * vertexStride, gfx::usage::kWriteOnly,
                                             0, gfx::Pool::Managed);
  void* p = nullptr;
  if (r.indexBuffer && r.indexBuffer->Lock(0, 0, &p)) {
    std::memcpy(p, mesh.indices.data(), r.faceCount * 6);
    r.indexBuffer->Unlock();
  }
  if (r.vertexBuffer && r.vertexBuffer->Lock(0, 0, &p)) {
    // The stride is the caller's; never copy more than the loaded vertices hold.
    size_t bytesWanted = size_t(r.vertexCount) * vertexStride;
    size_t bytesHeld = mesh.vertices.size() * sizeof(gfx::MeshVertex);
    std::memcpy(p, mesh.vertices.data(), std::min(bytesWanted, bytesHeld));
    r.vertexBuffer->Unlock();
  }
  r.radius = mesh.radius;
  r.centre[0] = mesh.centre.x;
  r.centre[1] = mesh.centre.y;
  r.centre[2] = mesh.centre.z;
  return r;
}

MeshBuffers DS_ResourceCache::GetMesh(const ResourceSource& source, uint32_t vertexStride) {
  std::vector<MeshBuffers>& list = meshes_[source.resourceId];
  if (list.size() == 1) return list.front();
  if (GetModule(source.library)) {
    auto bytes =
        doc::LoadModuleResource(source.library, source.resourceId, doc::ModuleResourceType::DDS);
    list.push_back(bytes ? LoadMeshBuffers(device_, &*bytes, {}, vertexStride) : MeshBuffers{});
    return list.back();
  }
  if (!source.data.empty()) return LoadMeshBuffers(device_, &source.data, {}, vertexStride);
  return LoadMeshBuffers(device_, nullptr, source.name, vertexStride);
}
