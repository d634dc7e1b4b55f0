/*
 * Writes embedded audio tracks into a per-process folder and clears folders left by copies that
 * died. Make tries XDG_RUNTIME_DIR, TMPDIR, then /tmp, sweeping each base of abandoned folders
 * first, and it keeps its outcome so a failure is not retried. WriteTrack creates each file
 * exclusively under a sanitized, numbered name and records it, and the destructor unlinks those
 * files, the owner lock and the folder. A folder counts as abandoned only when its named process
 * is gone and its owner lock can be taken.
 */
#include "slides/audio_file.h"
#include "platform/files/descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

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

constexpr char kFolderPrefix[] = "sceneporter-";
constexpr char kOwnerLock[] = ".owner";

using files::Descriptor;

// The owner's process id in a folder name "sceneporter-<pid>-XXXXXX", or 0.
pid_t OwnerOf(std::string_view name) {
  // Example: "sceneporter-1234-abc123" gives 1234. A non-digit, an empty pid or a suffix other
  // than six characters gives 0, and the 10,000,000 check keeps the number from growing without
  // bound.
  if (name.substr(0, sizeof kFolderPrefix - 1) != kFolderPrefix) return 0;
  name.remove_prefix(sizeof kFolderPrefix - 1);
  const size_t dash = name.find('-');
  if (dash == 0 || dash == name.npos || name.size() - dash - 1 != 6) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 10'000'000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

// Empties and removes one abandoned folder, reached only through descriptors that never follow
// a link; a folder whose owner lock is still held belongs to a copy that runs.
void RemoveIfAbandoned(int base, const char* name, const struct stat& seen) {
  Descriptor folder(openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  // Comparing device and inode with the entry seen during the scan makes sure the folder opened is
  // the one that was checked, not one swapped in between.
  if (folder.get() < 0 || fstat(folder.get(), &opened) != 0 || opened.st_dev != seen.st_dev ||
      opened.st_ino != seen.st_ino) {
    return;
  }
  Descriptor owner(openat(folder.get(), kOwnerLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // The non-blocking lock succeeds only when no running copy holds it; otherwise the folder is
  // left alone.
  if (owner.get() < 0 || flock(owner.get(), LOCK_EX | LOCK_NB) != 0) return;
  DIR* entries = fdopendir(dup(folder.get()));
  if (!entries) return;
  while (const dirent* entry = readdir(entries)) {
    struct stat file {};
    // Directories, including . and .., are skipped; symlinks are unlinked as links and never
    // followed.
    if (fstatat(folder.get(), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(file.st_mode)) {
      unlinkat(folder.get(), entry->d_name, 0);
    }
  }
  closedir(entries);
  unlinkat(base, name, AT_REMOVEDIR);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as a failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  for (const auto& file : files_) unlink(file.c_str());
  if (path_.empty()) return;
  unlink((path_ + "/" + kOwnerLock).c_str());
  rmdir(path_.c_str());
  close(ownerLock_);
}

bool PrivateFolder::Make() {
  // The search runs once; later calls only report whether a folder was made.
  if (tried_) return !path_.empty();
  tried_ = true;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* base = std::getenv(variable);
    if (base && base[0] == '/' && TryMake(base)) return true;
  }
  return TryMake("/tmp");
}

bool PrivateFolder::TryMake(const std::string& base) {
  RemoveAbandonedTrackFolders(base);
  // Example: pid 1234 under /tmp gives /tmp/sceneporter-1234-XXXXXX. mkdtemp replaces the six X's,
  // which matches the six-character suffix OwnerOf expects.
  std::string pattern = base + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;  // mkdtemp makes it with mode 0700
  const std::string lock = pattern + "/" + kOwnerLock;
  ownerLock_ = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // When the lock file cannot be made or locked, the empty folder is removed so the next base can
  // be tried.
  if (ownerLock_ < 0 || flock(ownerLock_, LOCK_EX | LOCK_NB) != 0) {
    if (ownerLock_ >= 0) close(ownerLock_);
    unlink(lock.c_str());
    rmdir(pattern.c_str());
    return false;
  }
  path_ = pattern;
  return true;
}

void RemoveAbandonedTrackFolders(const std::string& base) {
  Descriptor root(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return;
  DIR* entries = fdopendir(dup(root.get()));
  if (!entries) return;
  while (const dirent* entry = readdir(entries)) {
    const pid_t owner = OwnerOf(entry->d_name);
    struct stat seen {};
    if (owner <= 0 || owner == getpid() ||
        fstatat(root.get(), entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(seen.st_mode) || seen.st_uid != geteuid()) {
      continue;
    }
    // A process with that number (the owner, or one that took its number) still runs.
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    RemoveIfAbandoned(root.get(), entry->d_name, seen);
  }
  closedir(entries);
}

std::string SafeTrackFileName(std::u16string_view embeddedPath) {
  // Example: u"C:\\music\\my song!.mp3" keeps "my song!.mp3" and becomes "my_song_.mp3", which
  // splits into stem "my_song_" and extension ".mp3". Each non-ASCII UTF-16 unit becomes one '_'.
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
  // The stripping comes after the extension is split off. Example: "..mp3" splits into "." and
  // ".mp3", the stem strips to nothing, and the result is "track.mp3".
  size_t start = name.find_first_not_of(".-");
  name = start == std::string::npos ? std::string() : name.substr(start, kMaxStem);
  if (name.empty()) name = "track";
  return name + extension;
}

std::string PrivateFolder::WriteTrack(std::u16string_view embeddedPath,
                                      const std::vector<uint8_t>& bytes) {
  if (!Make()) return {};

  std::string name = SafeTrackFileName(embeddedPath);
  size_t dot = name.rfind('.');
  // The number goes before the last dot: song.mp3, then song-2.mp3, song-3.mp3.
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);

  for (int n = 1; n <= kMaxNameTries; ++n) {
    std::string path = path_ + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // another item's track: never overwrite it
      return {};
    }
    bool written = WriteAll(fd, bytes);
    // close can also report a write error, so both steps must succeed; a partial file is unlinked.
    written = close(fd) == 0 && written;
    if (!written) {
      unlink(path.c_str());
      return {};
    }
    files_.push_back(path);
    return path;
  }
  return {};
}

}  // namespace slides

void DS_AudioFile::Prepare(slides::PrivateFolder& folder) {
  if (sound.data.empty()) return;  // nothing embedded: the name is played as it is
  // The embedded bytes are the track, whatever may lie at the path they came from on this machine.
  sound.name = doc::Utf16FromUtf8(folder.WriteTrack(sound.name, sound.data));
  // Swapping with an empty vector frees the bytes' memory, which clear would keep.
  std::vector<uint8_t>().swap(sound.data);
}
