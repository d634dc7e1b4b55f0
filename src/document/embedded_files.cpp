/*
 * Runs every embedded picture, mesh and effect in a document's resources through the decoder the
 * player would use, and collects a named fault for each one that fails. CheckEmbeddedFiles follows
 * the embedded image and model keys to their records, then checks the brush images. PictureFault
 * and ModelFault return an empty string on success or a reason on failure, and FileName labels the
 * record.
 */
#include "document/embedded_files.h"

#include <cstring>

#include "platform/effect/effect_file.h"
#include "platform/image/image.h"
#include "platform/mesh/x_file.h"
#include "platform/mesh/x_mesh.h"

namespace doc {
namespace {

std::string FileName(const ResRecord& record) {
  // A record without a name is labelled by module and resource number: library "lib" with id 12
  // gives "lib #12".
  if (!record.name.empty()) return PrintableExcerpt(record.name);
  return PrintableExcerpt(record.library) + " #" + std::to_string(record.resourceId);
}

// The format a picture's first bytes announce, or null (TGA files announce none).
const char* PictureKind(const std::vector<uint8_t>& bytes) {
  auto starts = [&](const char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (starts("DDS ", 4)) return "DDS";
  if (starts("\xFF\xD8\xFF", 3)) return "JPEG";
  if (starts("\x89PNG", 4)) return "PNG";
  if (starts("BM", 2)) return "BMP";
  return nullptr;
}

std::string PictureFault(const std::vector<uint8_t>& bytes) {
  gfx::Image image;
  // Decoding comes first, and the signature is read only to word the failure, so a TGA that fails
  // to decode is reported as not a picture.
  if (gfx::DecodeImage(bytes.data(), bytes.size(), &image)) return {};
  const char* kind = PictureKind(bytes);
  if (!kind) return "not a picture: no DDS, JPEG, PNG, BMP or TGA file";
  return std::string(kind) + " picture that cannot be decoded: damaged, or beyond the budget of " +
         std::to_string(gfx::kMaxImageExtent) + " texels a side and " +
         std::to_string(gfx::kMaxImagePixels) + " in all";
}

// Files beside pictures are meshes (which start with the `.x` signature) or effects.
std::string ModelFault(const std::vector<uint8_t>& bytes) {
  // Only the "xof " signature selects the mesh reader. Anything else is tried as an effect, whose
  // reader returns an empty string on success.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "xof ", 4) == 0) {
    gfx::MeshData mesh;
    if (gfx::LoadXMesh(bytes.data(), bytes.size(), &mesh)) return {};
    return ".x mesh that cannot be read: damaged, without triangles, or beyond the budget of " +
           std::to_string(gfx::kMaxXVertices) + " vertices and " +
           std::to_string(gfx::kMaxXTriangles) + " triangles";
  }
  gfx::EffectFile effect;
  const std::string error = gfx::ReadEffectFile(bytes.data(), bytes.size(), &effect);
  if (error.empty()) return {};
  return "neither an .x mesh nor an effect (as an effect: " + error + ")";
}

}  // namespace

std::vector<EmbeddedFileFault> CheckEmbeddedFiles(const DS_DocResManager& resources) {
  std::vector<EmbeddedFileFault> faults;
  auto check = [&](const std::set<LinkKey>& keys,
                   std::string (*fault)(const std::vector<uint8_t>&)) {
    for (const LinkKey& key : keys) {
      auto records = resources.Records().find(key);
      // A key with no record is skipped, so only files the document carries are checked.
      if (records == resources.Records().end()) continue;
      for (const ResRecord& record : records->second) {
        if (record.data.empty()) continue;  // named from a module, nothing embedded
        if (std::string reason = fault(record.data); !reason.empty())
          faults.push_back({FileName(record), std::move(reason)});
      }
    }
  };
  check(resources.EmbeddedImageKeys(), PictureFault);
  check(resources.EmbeddedModelKeys(), ModelFault);
  for (const auto& [guid, brush] : resources.BrushImages())
    if (std::string reason = brush.image.data.empty() ? "" : PictureFault(brush.image.data);
        !reason.empty())
      faults.push_back({"brush " + Utf8FromUtf16(brush.name), std::move(reason)});
  return faults;
}

}  // namespace doc
