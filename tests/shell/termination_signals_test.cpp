/*
 * Checks that raising SIGTERM, SIGINT or SIGHUP, once TerminationSignals is a source of the queue,
 * yields exactly one WM_CLOSE and sets Received.
 */
#include "shell/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace shell {
namespace {

TEST(TerminationSignalsTest, EachSignalBecomesOneCloseInTheMainLoop) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    window::MessageQueue queue;
    TerminationSignals signals(queue);
    queue.AddSource(&signals);
    window::Message message;
    // The queue starts empty, so the close seen later can only come from the raised signal.
    EXPECT_FALSE(queue.Peek(&message));
    EXPECT_FALSE(signals.Received());
    ASSERT_EQ(std::raise(number), 0);
    ASSERT_TRUE(queue.Peek(&message)) << number;
    EXPECT_EQ(message.message, window::WM_CLOSE);
    EXPECT_FALSE(queue.Peek(&message)) << "one close for one signal";
    EXPECT_TRUE(signals.Received());
  }
}

}  // namespace
}  // namespace shell
