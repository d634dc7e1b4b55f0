#include <gtest/gtest.h>

#include "render/random.h"

TEST(SceneRandom, SequenceStartsFromStateOneAndRangesFollowIt) {
  scene_random::Reset();
  // state 1 -> 214013 + 2531011 = 2745024; 2745024 >> 16 = 41.
  EXPECT_EQ(scene_random::Rand(), 41);
  EXPECT_EQ(scene_random::Rand(), 18467);
  EXPECT_EQ(scene_random::Rand(), 6334);
  scene_random::Reset();
  EXPECT_FLOAT_EQ(scene_random::Uniform(), 41.0f / 32767.0f);
  EXPECT_FLOAT_EQ(scene_random::Range(10.0f, 20.0f), 10.0f + 18467.0f / 32767.0f * 10.0f);
  EXPECT_EQ(scene_random::Sign(), 1.0f);  // 6334 is even
  int lo = 32767, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    int r = scene_random::Rand();
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  scene_random::Reset();
}
