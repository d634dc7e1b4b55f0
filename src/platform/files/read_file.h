#pragma once
// Reading a file named by a document (a picture or mesh on the author's disk) into memory:
// only a regular file, only up to a size limit, and never blocking on a pipe or device.
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// False (and `out` empty) for a missing or unreadable file, anything but a regular file, and a
// file larger than `maxBytes`.
bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out);

}  // namespace files
