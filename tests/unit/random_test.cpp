/*
 * Checks that a fresh DS_Random always yields the same sequence 41, 18467, 6334, that Uniform,
 * Range and Sign are built from those same draws, and that 100000 draws reach both ends of
 * 0..32767.
 */
#include <gtest/gtest.h>

#include "render/random.h"

TEST(SceneRandom, SequenceStartsFromStateOneAndRangesFollowIt) {
  DS_Random random;
  // state 1 -> 214013 + 2531011 = 2745024; 2745024 >> 16 = 41.
  EXPECT_EQ(random.Rand(), 41);
  EXPECT_EQ(random.Rand(), 18467);
  EXPECT_EQ(random.Rand(), 6334);
  DS_Random again;
  EXPECT_FLOAT_EQ(again.Uniform(), 41.0f / 32767.0f);
  EXPECT_FLOAT_EQ(again.Range(10.0f, 20.0f), 10.0f + 18467.0f / 32767.0f * 10.0f);
  EXPECT_EQ(again.Sign(), 1.0f);  // 6334 is even
  int lo = 32767, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    int r = again.Rand();
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
}
