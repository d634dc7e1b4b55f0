#pragma once
// The thread's message queue: messages posted in-process, events of the window system and the
// UI toolkit turned into messages, and window timers, which come only when nothing else waits.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/window/messages.h"

namespace window {

// Something that delivers its pending events when asked; true when it had any.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual bool Pump() = 0;
};

class MessageQueue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit MessageQueue(Clock clock = std::chrono::steady_clock::now);

  void AddSource(EventSource* source) { sources_.push_back(source); }
  void Post(const Message& message) { posted_.push_back(message); }
  void PostQuit(int exit_code) { Post({WM_QUIT, uintptr_t(exit_code), 0}); }
  // Arms (or re-arms) a timer: its next WM_TIMER comes period_ms from now.
  void SetTimer(uintptr_t id, uint32_t period_ms);
  void KillTimer(uintptr_t id) { timers_.erase(id); }
  bool HasTimers() const { return !timers_.empty(); }

  // Takes the next message, if any: posted ones first, then what the sources deliver, then a due
  // timer.
  bool Peek(Message* message);
  // How long the thread may wait for events after an empty Peek: until the next timer is due,
  // 0 when something is waiting already, -1 (for ever) when no timer is armed.
  int WaitMilliseconds() const;

 private:
  Clock clock_;
  std::deque<Message> posted_;
  std::vector<EventSource*> sources_;
  struct Timer {
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };
  std::map<uintptr_t, Timer> timers_;
};

// Runs until WM_QUIT: each message taken is dispatched; after an empty poll, `wait` blocks until
// an event comes or the given milliseconds (the queue's WaitMilliseconds) have passed. Returns the
// quit message's exit code.
int RunMessageLoop(MessageQueue& queue, const std::function<void(const Message&)>& dispatch,
                   const std::function<void(int timeoutMs)>& wait);

}  // namespace window
