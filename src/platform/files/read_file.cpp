/*
 * Reads a whole regular file into memory within a size limit, answering an errno value instead of
 * throwing; the descriptor closes on every return.
 */
#include "platform/files/read_file.h"
#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {
namespace {

}  // namespace

int ReadFileOrError(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out) {
  out->clear();
  // Non-blocking, so that opening a pipe someone named does not wait for a writer.
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return errno;
  struct stat info;
  if (fstat(file.get(), &info) != 0) return errno;
  // A directory gets EISDIR and any other non-regular file gets ENODEV, before size checks or
  // reading.
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return ENODEV;
  // Checked before resizing, so an oversized file allocates nothing.
  if (uint64_t(info.st_size) > maxBytes) return EFBIG;
  out->resize(size_t(info.st_size));
  size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = read(file.get(), out->data() + done, out->size() - done);
    // An interrupted read is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      out->clear();
      return error;
    }
    if (n == 0) break;  // the file shrank
    done += size_t(n);
  }
  // Reached only when the file shrank; bytes a file gained after fstat are never read.
  if (done != out->size()) {
    out->clear();
    return EIO;
  }
  return 0;
}

}  // namespace files
