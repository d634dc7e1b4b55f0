#include "slides/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "document/ds_string.h"
#include "slides/slide_show.h"

namespace slides {
namespace {

constexpr size_t kMaxStem = 64;
constexpr size_t kMaxExtension = 10;
constexpr int kMaxNameTries = 1000;

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A folder only this process writes into, made on first use and emptied at exit: documents
// cannot reach outside it, and other users cannot plant or read files in it.
class PrivateFolder {
 public:
  static PrivateFolder& Get() {
    static PrivateFolder folder;
    return folder;
  }

  ~PrivateFolder() {
    for (const auto& file : files_) unlink(file.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }

  const std::string& path() const { return path_; }
  void Remember(const std::string& file) { files_.push_back(file); }

 private:
  PrivateFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* base = std::getenv(variable);
      if (base && base[0] == '/' && TryMake(base)) return;
    }
    TryMake("/tmp");
  }

  bool TryMake(const std::string& base) {
    std::string pattern = base + "/sceneporter-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;  // mkdtemp makes it with mode 0700
    path_ = pattern;
    return true;
  }

  std::string path_;
  std::vector<std::string> files_;
};

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string SafeTrackFileName(std::u16string_view embeddedPath) {
  size_t slash = embeddedPath.find_last_of(u"\\/");
  std::u16string_view last =
      slash == std::u16string_view::npos ? embeddedPath : embeddedPath.substr(slash + 1);

  std::string name;
  for (char16_t c : last) {
    bool safe = IsAsciiAlnum(c) || c == u'.' || c == u'-' || c == u'_';
    name.push_back(safe ? static_cast<char>(c) : '_');
  }

  std::string extension;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.size() - dot - 1 >= 1 &&
      name.size() - dot - 1 <= kMaxExtension) {
    bool alnum = true;
    for (size_t i = dot + 1; i < name.size(); ++i) alnum = alnum && IsAsciiAlnum(name[i]);
    if (alnum) {
      extension = name.substr(dot);
      name.resize(dot);
    }
  }
  size_t start = name.find_first_not_of(".-");
  name = start == std::string::npos ? std::string() : name.substr(start, kMaxStem);
  if (name.empty()) name = "track";
  return name + extension;
}

std::string WriteTrackFile(std::u16string_view embeddedPath, const std::vector<uint8_t>& bytes) {
  PrivateFolder& folder = PrivateFolder::Get();
  if (folder.path().empty()) return {};

  std::string name = SafeTrackFileName(embeddedPath);
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);

  for (int n = 1; n <= kMaxNameTries; ++n) {
    std::string path =
        folder.path() + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // another item's track: never overwrite it
      return {};
    }
    bool written = WriteAll(fd, bytes);
    written = close(fd) == 0 && written;
    if (!written) {
      unlink(path.c_str());
      return {};
    }
    folder.Remember(path);
    return path;
  }
  return {};
}

}  // namespace slides

void DS_AudioFile::Prepare() {
  if (sound.data.empty()) return;  // nothing embedded: the name is played as it is
  // The embedded bytes are the track, whatever may lie at the path they came from on this machine.
  sound.name = doc::Utf16FromUtf8(slides::WriteTrackFile(sound.name, sound.data));
  std::vector<uint8_t>().swap(sound.data);
}
