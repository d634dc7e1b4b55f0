#pragma once
// SIGTERM, SIGINT and SIGHUP end the wallpaper through its normal shutdown: the handler only
// writes a byte into a pipe, and the main loop turns it into WM_CLOSE. A second signal of the same
// kind ends the program at once, as if it were not handled, in case the shutdown itself hangs.
#include "platform/window/message_queue.h"

namespace shell {

class TerminationSignals : public window::EventSource {
 public:
  // One at a time per process. WM_CLOSE goes to queue.
  explicit TerminationSignals(window::MessageQueue& queue);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether a signal has come (for the waits before the main loop runs).
  bool Received();
  bool Pump() override;
  // Readable when a signal has come, for the loop to wait on.
  int WaitFd() const { return pipe_[0]; }

 private:
  bool Drain();

  window::MessageQueue& queue_;
  int pipe_[2] = {-1, -1};
  bool received_ = false;
};

}  // namespace shell
