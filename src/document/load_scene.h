#pragma once
// Whole scene documents: banner, root slide show, resource table. (Scene tier: the document
// core below knows no scene class.)
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/doc_res_manager.h"
#include "slides/slide_show.h"

namespace doc {

struct Document {
  ds_string banner = u"VOV v 4.0.0";
  std::unique_ptr<DS_SlideShow_Light> root;
  std::unique_ptr<DS_DocResManager> resources;
};

// Reads a whole document through an archive (the stream, or its JSON form); its resource table
// makes device objects through `objects` (none without). Throws FormatError for a document that
// cannot be read, including one with no slides.
Document ReadDocument(Archive& ar, DeviceObjects* objects = nullptr);
// Writes a whole document. Items register their links with the document's resource table while
// they are written, so their files travel with it.
void WriteDocument(Archive& ar, Document& document);

// Reads a document from bytes and checks that nothing follows the resource table.
Document ReadDocumentBytes(const uint8_t* data, size_t size, DeviceObjects* objects = nullptr);
std::vector<uint8_t> WriteDocumentBytes(Document& document);

// A document file that cannot be opened or read at all (missing, a folder, not allowed); reason()
// is the system's own text for it.
class OpenError : public FormatError {
 public:
  OpenError(const std::string& path, std::string reason)
      : FormatError("cannot open " + path + ": " + reason, 0), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Reads a whole file into memory; throws OpenError when it cannot be opened or read, FormatError
// when it is larger than maxBytes (refused before anything is allocated).
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes = 1ull << 31);

}  // namespace doc

// The player's loader: reads the document with its device objects made through `objects`.
// Throws doc::FormatError with the reason when the document cannot be read.
doc::Document LoadScene(const uint8_t* data, size_t size, doc::DeviceObjects* objects);
doc::Document LoadSceneFile(const std::string& path, doc::DeviceObjects* objects);
