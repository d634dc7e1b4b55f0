#include <gtest/gtest.h>

#include "constructors/view_obj_ctrl.h"

namespace {

// A scene whose picture is w x h pixels: constructors play in it.
struct ViewSize {
  ViewSize(int w, int h) {
    scene.view.referenceWidth = w;
    scene.view.referenceHeight = h;
  }
  DS_SceneState scene;
};

// DS_ViewObjCtrl has no registered class of its own; a minimal concrete one serves.
struct Placed : DS_ViewObjCtrl {};

TEST(ViewObjCtrlClock, StepsAreClampedAbsoluteAndScaledBySpeed) {
  Placed p;
  p.AdvanceClock(10.0f);
  EXPECT_FLOAT_EQ(p.frameStep, 0.2f);
  p.AdvanceClock(10.016f);
  EXPECT_NEAR(p.frameStep, 0.016f, 1e-5);
  p.AdvanceClock(10.5f);
  EXPECT_FLOAT_EQ(p.frameStep, 0.2f);
  p.AdvanceClock(10.49f);  // backwards: the step is the absolute difference
  EXPECT_NEAR(p.frameStep, 0.01f, 1e-5);
  EXPECT_NEAR(p.clock, 0.2f + 0.016f + 0.2f + 0.01f, 1e-5);

  Placed fast, still;
  fast.speed.value = 100;
  still.speed.value = 0;
  fast.AdvanceClock(1.0f);
  still.AdvanceClock(1.0f);
  EXPECT_FLOAT_EQ(fast.frameStep, 0.4f);
  EXPECT_FLOAT_EQ(still.clock, 0.0f);
}

TEST(ViewObjCtrlPlacement, CopyQuantisesFractionsToReferencePixels) {
  ViewSize size(800, 600);
  Placed p;
  p.PlayIn(size.scene);
  p.x0 = 0.1234f;
  Placed copy(p);
  EXPECT_EQ(copy.placement.left.value, 98);
  EXPECT_FLOAT_EQ(copy.x0, 98.0f / 800.0f);
  EXPECT_EQ(copy.placement.right.value, 800);
  EXPECT_EQ(copy.placement.bottom.value, 600);
  // Setting a pixel edge moves its fraction.
  copy.placement.top.SetValue(150);
  EXPECT_FLOAT_EQ(copy.y0, 0.25f);
}

TEST(ViewObjCtrlPlacement, QuadCornersFollowTheRegion) {
  ViewSize size(800, 600);
  Placed p;
  p.PlayIn(size.scene);
  float quad[20];
  p.GetPlacementQuad(quad);
  const float expected[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad[i * 5], expected[i][0]);
    EXPECT_EQ(quad[i * 5 + 1], expected[i][1]);
    EXPECT_EQ(quad[i * 5 + 2], 1.0f);
  }
  EXPECT_EQ(quad[3], 0.0f);
  EXPECT_EQ(quad[4], 1.0f);
}

TEST(ViewObjCtrlPlacement, NoPictureSizeKeepsFractions) {
  ViewSize size(0, 0);
  Placed p;
  p.PlayIn(size.scene);
  Placed copy(p);
  EXPECT_EQ(copy.placement.right.value, 0);
  EXPECT_FLOAT_EQ(copy.x1, 1.0f);
}

}  // namespace
