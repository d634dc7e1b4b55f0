#pragma once
// One wallpaper per X screen. A copy holds the screen's run lock while it plays, and a copy that
// is starting holds the screen's start lock until it plays or gives up: of several copies started
// together the first wins and the others leave, while a copy started later still takes over from
// the one that plays. The locks are advisory locks on two small files, which the system releases
// when a copy ends, however it ends.
#include <functional>
#include <memory>
#include <string>

namespace shell {

class ScreenLocks {
 public:
  // The lock files of a screen (a display name such as ":0.0"), in $XDG_RUNTIME_DIR or else in
  // the user's cache folder. Null with the reason when they cannot be made.
  static std::unique_ptr<ScreenLocks> Open(const std::string& screen, std::string* error);
  ~ScreenLocks();
  ScreenLocks(const ScreenLocks&) = delete;
  ScreenLocks& operator=(const ScreenLocks&) = delete;

  enum class Turn {
    kFirst,       // this copy goes on: no other is starting
    kAnotherWon,  // a copy that was starting at the same time plays now
    kGaveUp,      // keep_waiting said stop, or the other start took too long
  };
  // Takes the start lock, waiting while another copy starts. keep_waiting is asked between
  // polls.
  Turn WaitForTurn(const std::function<bool()>& keep_waiting);
  // Takes the run lock once the copy that plays has gone. running_copy answers whether a copy's
  // window is still on the desktop, and asks it to close when told to (at once, then every
  // second), so that a copy holding no lock goes too. False when a copy is still there after a
  // while, or keep_waiting says stop.
  bool TakeOver(const std::function<bool(bool ask_to_close)>& running_copy,
                const std::function<bool()>& keep_waiting);
  // Lets the next copy start (keeps the run lock).
  void StartDone();

 private:
  ScreenLocks(int start, int run) : start_(start), run_(run) {}
  bool SomeonePlays();

  int start_;
  int run_;
};

}  // namespace shell
