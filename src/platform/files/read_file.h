#pragma once
// Reading a file named by a document or on the command line into memory: only a regular file,
// only up to a size limit, and never blocking on a pipe or device.
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// 0 when the whole file is in `out`; otherwise why not as an errno value (ENOENT, EACCES, EISDIR
// for a folder, ENODEV for anything else that is not a regular file, EFBIG for a file larger
// than `maxBytes`, EIO when it shrank while it was read), with `out` empty.
int ReadFileOrError(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out);

// False (and `out` empty) for a missing or unreadable file, anything but a regular file, and a
// file larger than `maxBytes`.
inline bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out) {
  return ReadFileOrError(path, maxBytes, out) == 0;
}

}  // namespace files
