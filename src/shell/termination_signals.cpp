/*
 * Turns termination signals into a self-pipe. The handler writes the signal number as one byte,
 * and Drain, called from Received or Pump, reads every pending byte and keeps received_ set once
 * any has come.
 */
#include "shell/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_writeEnd = -1;

void OnSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  // write is async-signal-safe. errno is restored so the interrupted code sees its own value, and
  // a failed write on a full pipe is ignored because a byte is already waiting.
  [[maybe_unused]] const ssize_t ignored = write(g_writeEnd, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(window::MessageQueue& queue) : queue_(queue) {
  // Non-blocking both ways: a full pipe never stalls the handler, an empty one never the loop.
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_writeEnd = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (pipe_[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaction(number, &action, nullptr);
  g_writeEnd = -1;
  close(pipe_[0]);
  close(pipe_[1]);
}

bool TerminationSignals::Drain() {
  if (pipe_[0] < 0) return false;
  bool any = false;
  char bytes[16];
  while (read(pipe_[0], bytes, sizeof bytes) > 0) any = true;
  received_ = received_ || any;
  return any;
}

bool TerminationSignals::Received() {
  Drain();
  return received_;
}

bool TerminationSignals::Pump() {
  if (!Drain()) return false;
  // Posts one WM_CLOSE however many bytes were drained.
  queue_.Post(window::Message{window::WM_CLOSE, 0, 0});
  return true;
}

}  // namespace shell
