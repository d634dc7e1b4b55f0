/*
 * Implements the two screen locks with flock on two files named after the screen. WaitForTurn
 * polls the start lock every 20 ms, TakeOver polls the run lock while the running copy's window is
 * asked to go, and StartDone gives back the start lock. Once TakeOver takes the run lock, nothing
 * here releases it until the destructor closes the descriptor or the process ends.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace shell {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
// A start takes a few seconds at most; a running copy closes within a second or two.
constexpr int kStartPolls = 60'000 / 20;
constexpr int kClosePolls = 10'000 / 20;
constexpr int kPollsBetweenCloseRequests = 1'000 / 20;

// LOCK_NB makes this fail at once instead of blocking when another open file holds the lock.
bool TryLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // Only an absolute path to an existing directory is used; a failure to make the cache folder
  // shows up later, when the lock file cannot be opened.
  if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return runtime;
  }
  const std::string cache = std::string(g_get_user_cache_dir()) + "/sceneporter";
  g_mkdir_with_parents(cache.c_str(), 0700);
  return cache;
}

// Letters, digits, '.', '-' and '_' only: the screen name becomes part of a file name.
std::string FileNamePart(const std::string& screen) {
  std::string part;
  for (char c : screen) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    part += plain ? c : '_';
  }
  return part;
}

int OpenLockFile(const std::string& path, std::string* error) {
  // O_NOFOLLOW makes the open fail on a symlink at the path, and O_CLOEXEC keeps the descriptor,
  // and so the lock, out of programs this process starts.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) *error = "cannot make the lock file " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

std::unique_ptr<ScreenLocks> ScreenLocks::Open(const std::string& screen, std::string* error) {
  const std::string stem = LockFolder() + "/sceneporter-" + FileNamePart(screen);
  const int start = OpenLockFile(stem + ".start", error);
  if (start < 0) return nullptr;
  const int run = OpenLockFile(stem + ".run", error);
  if (run < 0) {
    close(start);
    return nullptr;
  }
  return std::unique_ptr<ScreenLocks>(new ScreenLocks(start, run));
}

ScreenLocks::~ScreenLocks() {
  close(start_);
  close(run_);
}

bool ScreenLocks::SomeonePlays() {
  if (!TryLock(run_)) return true;
  flock(run_, LOCK_UN);
  return false;
}

ScreenLocks::Turn ScreenLocks::WaitForTurn(const std::function<bool()>& keep_waiting) {
  if (TryLock(start_)) return Turn::kFirst;
  for (int poll = 0; poll < kStartPolls && keep_waiting(); ++poll) {
    std::this_thread::sleep_for(kPoll);
    if (!TryLock(start_)) continue;
    // The start lock came free. If the run lock is free too, the copy that held the start lock
    // ended without playing and this one takes its place; otherwise the start lock is given back
    // for the next copy.
    if (!SomeonePlays()) return Turn::kFirst;  // the other start failed: this one goes on
    StartDone();
    return Turn::kAnotherWon;
  }
  return Turn::kGaveUp;
}

bool ScreenLocks::TakeOver(const std::function<bool(bool ask_to_close)>& running_copy,
                           const std::function<bool()>& keep_waiting) {
  for (int poll = 0; poll < kClosePolls; ++poll) {
    const bool locked = TryLock(run_);
    // poll % 50 == 0 asks to close on polls 0, 50, 100 and so on. Success needs the run lock and
    // no window in the same poll.
    const bool windowThere = running_copy(poll % kPollsBetweenCloseRequests == 0);
    if (locked && !windowThere) return true;
    if (!keep_waiting()) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

void ScreenLocks::StartDone() { flock(start_, LOCK_UN); }

}  // namespace shell
