#include "document/load_scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace doc {

Document ReadDocument(Archive& ar) {
  Document document;
  ar.String("banner", document.banner);  // not compared with anything

  ar.BeginItem("root");
  ds_string className;
  uint32_t version = 0;
  ar.Header(className, version);  // neither is tested
  document.root = std::make_unique<DS_SlideShow_Light>();
  document.root->Serialize(ar, version);
  ar.EndLevel();
  ar.EndItem();
  if (document.root->slides.empty()) throw FormatError("the document has no slides", ar.Offset());

  ar.BeginItem("resources");
  ar.Header(className, version);
  document.resources = std::make_unique<DS_DocResManager>();
  document.resources->ReadContents(ar, version);
  ar.EndLevel();
  ar.EndItem();
  return document;
}

void WriteDocument(Archive& ar, Document& document) {
  ar.String("banner", document.banner);
  DS_DocResManager::ScopedCurrent target(document.resources.get());
  WriteItem(ar, "root", *document.root);
  WriteItem(ar, "resources", *document.resources);
}

Document ReadDocumentBytes(const uint8_t* data, size_t size) {
  if (!data || size == 0) throw FormatError("the document is empty", 0);
  ResourceBuffer buffer(data, size);
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  StreamArchive ar(reader, true);
  Document document = ReadDocument(ar);
  if (buffer.Remaining() != 0)
    throw FormatError(std::to_string(buffer.Remaining()) + " bytes follow the resource table at byte " +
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
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw OpenError(path, std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) throw OpenError(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw OpenError(path, std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) throw OpenError(path, "Not a regular file");
  if (static_cast<uint64_t>(info.st_size) > maxBytes)
    throw FormatError(
        path + " holds " + std::to_string(info.st_size) + " bytes, more than a document may have",
        0);
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw OpenError(path, std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // A file that shrank while it was read ends where its bytes end.
  bytes.resize(done);
  return bytes;
}

}  // namespace doc

std::unique_ptr<DS_SlideShow_Light> LoadScene(const uint8_t* data, size_t size) {
  doc::Document document = doc::ReadDocumentBytes(data, size);
  DS_DocResManager::MakeCurrent(std::move(document.resources));
  return std::move(document.root);
}

std::unique_ptr<DS_SlideShow_Light> LoadSceneFile(const std::string& path) {
  const std::vector<uint8_t> bytes = doc::ReadFileBytes(path);
  return LoadScene(bytes.data(), bytes.size());
}
