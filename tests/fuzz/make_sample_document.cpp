// Writes the every-class sample document: a seed for the fuzzer.
#include <cstdio>

#include "../common/sample_document.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_document OUT\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = testutil::SampleDocumentBytes();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
  return std::fclose(f) == 0 ? 0 : 1;
}
