// Any byte string given to the loader either loads or fails with FormatError: no crash, no read
// past the input, no unbounded allocation. A document that loads must write back to bytes that
// load again.
#include <cstdlib>

#include "document/load_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  doc::Document document;
  try {
    document = doc::ReadDocumentBytes(data, size);
  } catch (const doc::FormatError&) {
    return 0;
  }
  std::vector<uint8_t> written = doc::WriteDocumentBytes(document);
  try {
    doc::ReadDocumentBytes(written.data(), written.size());
  } catch (const doc::FormatError&) {
    std::abort();  // what we write must read back
  }
  return 0;
}
