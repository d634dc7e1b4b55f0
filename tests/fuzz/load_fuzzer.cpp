// Any byte string given to the loader either loads or fails with FormatError: no crash, no read
// past the input, no unbounded allocation. A document that loads must write back to bytes that
// load again, and every file it carries goes through the reader the player would use for it.
#include <cstdlib>

#include "document/embedded_files.h"
#include "document/load_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  doc::Document document;
  try {
    document = doc::ReadDocumentBytes(data, size);
  } catch (const doc::FormatError&) {
    return 0;
  }
  if (document.resources) doc::CheckEmbeddedFiles(*document.resources);
  std::vector<uint8_t> written = doc::WriteDocumentBytes(document);
  try {
    doc::ReadDocumentBytes(written.data(), written.size());
  } catch (const doc::FormatError&) {
    std::abort();  // what we write must read back
  }
  return 0;
}
