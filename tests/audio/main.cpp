#include <gtest/gtest.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  // The looping test counts GStreamer's live objects through its leak tracer, which has to be
  // chosen before GStreamer starts.
  setenv("GST_TRACERS", "leaks(GstObject)", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
