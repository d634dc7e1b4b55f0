/*
 * Reads and writes whole scene documents through any Archive: a banner string, then the root slide
 * show as item "root", then the resource table as item "resources", always in that order.
 * ReadDocumentBytes wraps a byte buffer in a stream reader and archive, runs ReadDocument, then
 * requires that every byte was used; LoadSceneFile feeds ReadFileBytes into that same path. A
 * FormatError while reading the banner, or while reading the body of a document whose banner lacks
 * the scene prefix, is replaced by NotASceneDocument. Writing follows the same order and hooks
 * link registration only while the root is written.
 */
#include "document/load_scene.h"

#include <cerrno>
#include <cstring>

#include "constructors/base_sprite_prop.h"
#include "platform/files/read_file.h"

namespace doc {

namespace {

// The default banner "VOV v 4.0.0" passes; "VOV v4" does not, because the space after the v is
// part of the prefix.
bool IsSceneBanner(const ds_string& banner) { return banner.starts_with(u"VOV v "); }

// Each item's header is read before its contents and closed with EndLevel before EndItem; the
// legacy conversion runs last because it needs the finished resource table.
void ReadRootAndResources(Archive& ar, DeviceObjects* objects, Document& document) {
  ar.BeginItem("root");
  ds_string className;
  uint32_t version = 0;
  ar.Header(className, version);  // neither is tested
  document.root = std::make_unique<DS_SlideShow_Light>();
  document.root->Serialize(ar, version);
  ar.EndLevel();
  ar.EndItem();
  // An empty slide list fails before the resource table is read, reporting the archive's offset at
  // that point.
  if (document.root->slides.empty()) throw FormatError("the document has no slides", ar.Offset());

  ar.BeginItem("resources");
  ar.Header(className, version);
  document.resources = std::make_unique<DS_DocResManager>(objects);
  document.resources->ReadContents(ar, version);
  ar.EndLevel();
  ar.EndItem();

  // Version-1 sprite pictures were kept inside their items; they move into the resource table.
  for (auto& slide : document.root->slides)
    for (auto& constructor : slide->constructors)
      if (auto* sprites = dynamic_cast<DS_BaseSpriteProp*>(constructor.get()))
        sprites->ConvertLegacy(*document.resources);
}

}  // namespace

Document ReadDocument(Archive& ar, DeviceObjects* objects) {
  // The banner steers nothing and is not compared with anything: a document with another one
  // plays when the rest reads. Only a failure asks whether the file was a scene at all.
  ds_string banner;
  try {
    ar.String("banner", banner);
  } catch (const FormatError&) {
    throw NotASceneDocument();
  }
  Document document;
  document.banner = banner;
  try {
    ReadRootAndResources(ar, objects, document);
  } catch (const FormatError&) {
    // Example: a banner "VOV v 3.1" rethrows the original error with its offset, while any other
    // banner turns the failure into NotASceneDocument.
    if (!IsSceneBanner(banner)) throw NotASceneDocument();
    throw;
  }
  return document;
}

void WriteDocument(Archive& ar, Document& document) {
  ar.String("banner", document.banner);
  DS_DocResManager& resources = *document.resources;
  // The hook captures the local reference, and it is cleared right after the root is written, so
  // it never outlives this call and the resource table's own writes register nothing.
  ar.linkWritten = [&resources](const ds_string& name, int64_t id, bool isImage) {
    resources.PrepareLink({name, id}, isImage);
  };
  WriteItem(ar, "root", *document.root);
  ar.linkWritten = nullptr;
  WriteItem(ar, "resources", resources);
}

Document ReadDocumentBytes(const uint8_t* data, size_t size, DeviceObjects* objects) {
  // A null pointer or zero size fails at offset 0 before any reader is built.
  if (!data || size == 0) throw FormatError("the document is empty", 0);
  ResourceBuffer buffer(data, size);
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  StreamArchive ar(reader, true);
  Document document = ReadDocument(ar, objects);
  // Example: a table ending at byte 500 in a 510-byte buffer gives "10 bytes follow the resource
  // table at byte 500".
  if (buffer.Remaining() != 0)
    throw FormatError(std::to_string(buffer.Remaining()) +
                          " bytes follow the resource table at byte " +
                          std::to_string(buffer.Offset()),
                      buffer.Offset());
  return document;
}

std::vector<uint8_t> WriteDocumentBytes(Document& document) {
  std::vector<uint8_t> out;
  DS_IOF_Writer writer(out);
  StreamArchive ar(writer, false);
  WriteDocument(ar, document);
  return out;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  // Codes map to exceptions: 0 returns the bytes, EFBIG is a FormatError, ENODEV is reported as
  // "Not a regular file", and anything else carries the strerror text.
  switch (const int error = files::ReadFileOrError(path, maxBytes, &bytes)) {
    case 0:
      return bytes;
    case EFBIG:
      throw FormatError(path + " is larger than a document may be", 0);
    case ENODEV:
      throw OpenError(path, "Not a regular file");
    default:
      throw OpenError(path, std::strerror(error));
  }
}

}  // namespace doc

doc::Document LoadScene(const uint8_t* data, size_t size, doc::DeviceObjects* objects) {
  return doc::ReadDocumentBytes(data, size, objects);
}

doc::Document LoadSceneFile(const std::string& path, doc::DeviceObjects* objects) {
  // The default limit of 1 << 31 bytes applies here.
  const std::vector<uint8_t> bytes = doc::ReadFileBytes(path);
  return LoadScene(bytes.data(), bytes.size(), objects);
}
