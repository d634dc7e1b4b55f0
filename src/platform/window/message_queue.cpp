#include "platform/window/message_queue.h"

#include <algorithm>

namespace window {

MessageQueue::MessageQueue(Clock clock) : clock_(std::move(clock)) {}

void MessageQueue::SetTimer(uintptr_t id, uint32_t period_ms) {
  const std::chrono::milliseconds period(period_ms);
  timers_[id] = Timer{period, clock_() + period};
}

bool MessageQueue::Peek(Message* message) {
  auto take_posted = [&] {
    if (posted_.empty()) return false;
    *message = posted_.front();
    posted_.pop_front();
    return true;
  };
  if (take_posted()) return true;
  // Sources busy with events of their own (redraws, input handled inside the toolkit) are
  // pumped again at once rather than after an idle sleep.
  for (int round = 0; round < 16; ++round) {
    bool busy = false;
    for (EventSource* source : sources_) busy |= source->Pump();
    if (take_posted()) return true;
    if (!busy) break;
  }
  const auto now = clock_();
  for (auto& [id, timer] : timers_) {
    if (timer.due <= now) {
      // A timer that fell behind fires once, not once per missed period.
      timer.due = now + timer.period;
      *message = Message{WM_TIMER, id, 0};
      return true;
    }
  }
  return false;
}

int MessageQueue::WaitMilliseconds() const {
  if (!posted_.empty()) return 0;
  if (timers_.empty()) return -1;
  const auto now = clock_();
  auto due = timers_.begin()->second.due;
  for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
  if (due <= now) return 0;
  // Rounded up: waking a moment early would only poll again.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
  return static_cast<int>(wait.count());
}

int RunMessageLoop(MessageQueue& queue, const std::function<void(const Message&)>& dispatch,
                   const std::function<void(int timeoutMs)>& wait) {
  Message message;
  for (;;) {
    if (!queue.Peek(&message)) {
      wait(queue.WaitMilliseconds());
      continue;
    }
    if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
    dispatch(message);
  }
}

}  // namespace window
