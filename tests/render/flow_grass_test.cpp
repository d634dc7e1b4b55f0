// Flows, rain and grass: placement, movement per clock step, leaving the region and coming back,
// bouncing off a partial region, sway, fading, and drawing through a sprite array.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "constructors/flow.h"
#include "constructors/grass.h"
#include "lights/light_2d.h"
#include "render/random.h"
#include "render/sprite.h"
#include "render/sprite_array.h"
#include "render_test_util.h"

namespace {

// The copy a render object would own: its binding has computed the direction of its angle.
template <class K>
std::unique_ptr<K> Copy(const K& kind) {
  return std::unique_ptr<K>(kind.Clone());
}

// The settings are made before the copy is taken, so the copy computes its direction from this
// angle, speed and orientation; size 12 matches the sprites of SpriteAt.
template <class K>
std::unique_ptr<K> Flowing(DS_SceneState& scene, uint32_t angle, float speed,
                           int32_t orientation = 0) {
  K kind;
  kind.PlayIn(scene);
  kind.flowAngle.value = angle;
  kind.flowSpeed = speed;
  kind.orientation.value = orientation;
  kind.spriteSize.value = 12;
  return Copy(kind);
}

// The random sequence from its start with the first n draws used up.
DS_Random ReplayAfter(int n) {
  DS_Random random;
  for (int i = 0; i < n; ++i) random.Rand();
  return random;
}

// A sprite at (x, y) of 12 x 12 pixels at scale 1 with the given sway factor.
DS_Sprite SpriteAt(float x, float y, float swayFactor = 0) {
  DS_Sprite s;
  s.position = {x, y, 0};
  s.halfWidth = s.halfHeight = 6;
  // motion[5] holds the sway factor, a value in -1 to 1.
  s.motion[5] = swayFactor;
  return s;
}

void ExpectAxes(const DS_Sprite& s, math::Vec3 x, math::Vec3 y, const char* what) {
  // Only the x and y components of the axes are checked.
  EXPECT_NEAR(s.axisX.x, x.x, 1e-6) << what;
  EXPECT_NEAR(s.axisX.y, x.y, 1e-6) << what;
  EXPECT_NEAR(s.axisY.x, y.x, 1e-6) << what;
  EXPECT_NEAR(s.axisY.y, y.y, 1e-6) << what;
}

using FlowTest = rt::PictureRegionTest;

TEST_F(FlowTest, PlacementDrawsSwayFactorPlaceThenAlphaAndTurnsByOrientation) {
  struct Case {
    const char* what;
    bool rain;
    uint32_t angle;
    int32_t orientation;
    math::Vec3 axisX, axisY;
  } cases[] = {
      {"bubbles stay upright", false, 90, 0, {1, 0, 0}, {0, 1, 0}},
      {"flow up, turned to it", false, 90, 1, {0, -1, 0}, {1, 0, 0}},
      {"rain falling, the streak upright", true, 270, 1, {1, 0, 0}, {0, 1, 0}},
      {"rain to the left, the streak lying", true, 180, 1, {0, 1, 0}, {-1, 0, 0}},
      {"rain upright by setting", true, 180, 0, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DS_FlowConstructor> kind;
    if (c.rain) {
      kind = Flowing<DS_RainConstructor>(scene, c.angle, 2000, c.orientation);
      kind->transparency.SetValue(68);  // opacity 81
    } else {
      kind = Flowing<DS_FlowConstructor>(scene, c.angle, 250, c.orientation);
    }
    kind->spriteSize.value = 15;
    kind->spriteColour.value = 0x00336699;  // 0x00BBGGRR
    // The random sequence is restarted so the replay below sees the same draws as InitSprite.
    scene.random = DS_Random();
    DS_Sprite s;
    s.scale = 0.8f;
    s.aspect = 2.0f;  // twice as high as wide
    s.motion[2] = 7;
    kind->InitSprite(s);

    replay = ReplayAfter(0);
    // The placement draws, in order: the sway factor, mapped from a uniform draw to -1 to 1, then
    // x and y, then an alpha for rain only.
    const float f = 2 * replay.Uniform() - 1;
    const float x = replay.Range(0, 800), y = replay.Range(0, 600);
    const float alpha = c.rain ? replay.Uniform() : 1.0f;
    EXPECT_FLOAT_EQ(s.motion[5], f) << c.what;
    EXPECT_FLOAT_EQ(s.position.x, x) << c.what;
    EXPECT_FLOAT_EQ(s.position.y, y) << c.what;
    // The placement clears motion[2], which was left at 7 to show this.
    EXPECT_EQ(s.motion[2], 0.0f) << c.what;
    EXPECT_FLOAT_EQ(s.alpha, alpha) << c.what;
    EXPECT_FLOAT_EQ(s.halfHeight, 6.0f) << c.what;  // 0.8 x 15 / 2 on the longer side
    EXPECT_FLOAT_EQ(s.halfWidth, 3.0f) << c.what;
    // The rain opacity 81 is scaled by the drawn alpha and truncated; the flow stays fully opaque.
    const uint32_t opacity = c.rain ? uint32_t(81 * alpha) : 255;
    EXPECT_EQ(s.colour, opacity << 24 | 0x996633u) << c.what;
    ExpectAxes(s, c.axisX, c.axisY, c.what);
  }
}

TEST_F(FlowTest, SpritesMoveWithTheFlowAndTheirSwayPerClockStep) {
  struct Case {
    const char* what;
    uint32_t angle;
    float speed;
    uint32_t swayValue;  // sway = value x 3
    float factor, scale;
    // Movement is speed x scale x step along the angle, e.g. 250 x 0.8 x 0.1 = 20 px up. Sway is 3
    // x value x factor x scale x step across it, to the movement's right for a positive factor: 6
    // x 0.5 x 0.8 x 0.1 = 0.24 px right when rising. When falling, the right is -x (-0.75 px). At
    // speed 0 the angle still sets the direction: moving right, the right is +y, so factor -0.5
    // gives -1.5 px.
    float dx, dy;  // after one step of 0.1 clock seconds
  } cases[] = {
      {"bubbles rise at 250 x scale", 90, 250, 0, 0.5f, 0.8f, 0, -20},
      {"sway pushes across the flow", 90, 250, 2, 0.5f, 0.8f, 0.24f, -20},
      {"450 is 90", 450, 250, 2, -1.0f, 1.0f, -0.6f, -25},
      {"angle 0 moves right", 0, 100, 0, 1.0f, 0.6f, 6, 0},
      {"rain falls, sway to its right", 270, 2000, 5, 1.0f, 0.5f, -0.75f, 100},
      {"speed 0 leaves the sway", 0, 0, 10, -0.5f, 1.0f, 0, -1.5f},
  };
  for (const Case& c : cases) {
    auto flow = Flowing<DS_FlowConstructor>(scene, c.angle, c.speed);
    flow->swayAmount.SetValue(c.swayValue);
    DS_Sprite s = SpriteAt(400, 300, c.factor);
    s.scale = c.scale;
    flow->AdvanceClock(0.1f);
    flow->UpdateSprite(s);
    EXPECT_NEAR(s.position.x, 400 + c.dx, 1e-3) << c.what;
    EXPECT_NEAR(s.position.y, 300 + c.dy, 1e-3) << c.what;
  }
}

TEST_F(FlowTest, LeavingAWholePictureSpanComesBackAtTheOtherSideAtARandomPlace) {
  struct Case {
    const char* what;
    uint32_t angle;
    float x, y;
    bool wraps;
    float wantX, wantY;  // NaN: the random draw
  } cases[] = {
      // 20 px a step; 6 px half extents; the region is 800 x 600.
      {"rising, still touching the top", 90, 400, 14, false, 400, -6},
      {"rising, wholly above", 90, 400, 13, true, NAN, -7 + 612},
      {"falling, wholly below", 270, 400, 587, true, NAN, 607 - 612},
      {"going right, wholly out", 0, 787, 300, true, 807 - 812, NAN},
      {"going left, wholly out", 180, 13, 300, true, -7 + 812, NAN},
  };
  for (const Case& c : cases) {
    auto flow = Flowing<DS_FlowConstructor>(scene, c.angle, 200);
    DS_Sprite s = SpriteAt(c.x, c.y);
    flow->AdvanceClock(0.1f);
    // The sequence restarts after the clock advance, so a draw made in UpdateSprite is the first
    // one, and the next value reveals how many were used.
    scene.random = DS_Random();
    flow->UpdateSprite(s);
    const int next = scene.random.Rand();
    replay = ReplayAfter(0);
    // The drawn coordinate is the one across the movement: x when the case leaves x to the draw,
    // otherwise y.
    const float drawn = std::isnan(c.wantX) ? replay.Range(0, 800) : replay.Range(0, 600);
    const float wantX = std::isnan(c.wantX) ? drawn : c.wantX;
    const float wantY = std::isnan(c.wantY) ? drawn : c.wantY;
    EXPECT_NEAR(s.position.x, wantX, 1e-3) << c.what;
    EXPECT_NEAR(s.position.y, wantY, 1e-3) << c.what;
    replay = ReplayAfter(c.wraps ? 1 : 0);
    EXPECT_EQ(next, replay.Rand()) << c.what << ": one draw when it comes back, else none";
  }
}

TEST_F(FlowTest, InAPartialRegionSpritesBounceOffTheEdgesAndKeepTheirSpeed) {
  struct Case {
    const char* what;
    uint32_t angle;
    bool vertical;
    float lo, hi;  // region edges in pixels along the moving axis
  } cases[] = {{"falling in 0.2 to 0.8 of the height", 270, true, 120, 480},
               {"going left in 0.25 to 0.75 of the width", 180, false, 200, 600}};
  for (const Case& c : cases) {
    auto flow = Flowing<DS_FlowConstructor>(scene, c.angle, 100);
    (c.vertical ? flow->y0 : flow->x0) = c.vertical ? 0.2f : 0.25f;
    (c.vertical ? flow->y1 : flow->x1) = c.vertical ? 0.8f : 0.75f;
    DS_Sprite s = SpriteAt(400, 300);
    auto along = [&] { return c.vertical ? s.position.y : s.position.x; };
    // A step that would carry the sprite past an edge leaves it 1 px inside instead: the edge plus
    // its half extent of 6 plus 1, e.g. 480 - 7 = 473 falling in the vertical case.
    const float rest[2] = {c.lo + 6 + 1, c.hi - 6 - 1};  // 1 px inside, off either edge
    int bounces[2] = {0, 0};
    float t = 0;
    for (int step = 0; step < 300; ++step) {  // 10 px a step
      const float before = along();
      flow->AdvanceClock(t += 0.1f);
      flow->UpdateSprite(s);
      const float now = along();
      // An ordinary step moves exactly 10 px (100 px/s x 0.1 s), so any other distance marks a
      // bounce.
      if (std::fabs(std::fabs(now - before) - 10) > 0.01) {
        const int edge = std::fabs(now - rest[0]) < 1e-3 ? 0 : 1;
        EXPECT_NEAR(now, rest[edge], 1e-3) << c.what << " step " << step;
        ++bounces[edge];
      }
      EXPECT_GE(now - 6, c.lo) << c.what << " step " << step;
      EXPECT_LE(now + 6, c.hi) << c.what << " step " << step;
      EXPECT_NEAR(c.vertical ? s.position.x : s.position.y, c.vertical ? 400 : 300, 1e-3);
    }
    // 300 steps of 10 px cover 3000 px against a span of 360 or 400, enough for at least three
    // bounces at each edge.
    EXPECT_GE(bounces[0], 3) << c.what;
    EXPECT_GE(bounces[1], 3) << c.what;
  }
}

TEST_F(FlowTest, ABounceCorrectionLastsWhileItStillReversesTheFlow) {
  struct Case {
    float correction;
    float wantCorrection, wantY;
  } cases[] = {{0, 0, 310},        // falling at 100 px/s
               {-200, -200, 290},  // reversing it: rising at 100
               {-150, 0, 295}};    // stale (the flow changed): dropped after this step
  for (const Case& c : cases) {
    auto flow = Flowing<DS_FlowConstructor>(scene, 270, 100);
    flow->y0 = 0.2f;
    flow->y1 = 0.8f;
    DS_Sprite s = SpriteAt(400, 300);
    s.motion[1] = c.correction;
    flow->AdvanceClock(0.1f);
    flow->UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.motion[1], c.wantCorrection) << c.correction;
    EXPECT_NEAR(s.position.y, c.wantY, 1e-3) << c.correction;
  }
}

TEST_F(FlowTest, MirroringAndFlippingOrientationsFollowTheMovement) {
  struct Case {
    const char* what;
    uint32_t angle;
    int32_t orientation;
    math::Vec3 axisX, axisY;
  } cases[] = {{"moving left, mirrored", 180, 2, {-1, 0, 0}, {0, 1, 0}},
               {"moving right", 0, 2, {1, 0, 0}, {0, 1, 0}},
               {"moving up, flipped", 90, 3, {1, 0, 0}, {0, -1, 0}},
               {"moving down", 270, 3, {1, 0, 0}, {0, 1, 0}}};
  for (const Case& c : cases) {
    auto flow = Flowing<DS_FlowConstructor>(scene, c.angle, 100, c.orientation);
    DS_Sprite s = SpriteAt(400, 300);
    // The axes are zeroed so the expectations show that UpdateSprite sets them.
    s.axisX = s.axisY = {0, 0, 0};
    flow->AdvanceClock(0.1f);
    flow->UpdateSprite(s);
    ExpectAxes(s, c.axisX, c.axisY, c.what);
  }
}

TEST_F(FlowTest, SwayFactorsAreRedrawnForAboutHalfTheSpritesOncePerInterval) {
  auto flow = Flowing<DS_FlowConstructor>(scene, 90, 0);
  flow->swayAmount.SetValue(1);
  flow->swayRate.SetValue(4);  // one decision per clock second
  std::vector<DS_Sprite> sprites(100, SpriteAt(400, 300, 0.5f));
  auto step = [&](float clock) {
    // The clock is set directly instead of advanced, so each call is a decision check at an exact
    // clock value; the timers start at 0.
    flow->clock = clock;
    int changed = 0;
    for (DS_Sprite& s : sprites) {
      const float before = s.motion[5];
      flow->UpdateSprite(s);
      if (s.motion[5] != before) ++changed;
      // A re-drawn factor stays within -1 to 1.
      EXPECT_GE(s.motion[5], -1.0f);
      EXPECT_LE(s.motion[5], 1.0f);
    }
    return changed;
  };
  EXPECT_EQ(step(1.0f), 0) << "exactly one interval is not more than one";
  const int changed = step(1.01f);
  EXPECT_GT(changed, 30);
  EXPECT_LT(changed, 70);
  for (const DS_Sprite& s : sprites) EXPECT_EQ(s.timer, 1.01f);
  // 2.0 - 1.01 is below one interval, so nothing is re-drawn.
  EXPECT_EQ(step(2.0f), 0);

  flow->swayRate.SetValue(0);  // never decides again
  // With rate 0 even a clock of 1000 causes no decision, and the timer keeps its last value.
  EXPECT_EQ(step(1000.0f), 0);
  EXPECT_EQ(sprites[0].timer, 1.01f);
}

TEST_F(FlowTest, RainFlickersBetweenItsBoundsAndStartsAgainElsewhereOnceFadedOut) {
  struct Case {
    const char* what;
    float alphaMin;
    float alpha, rate;
    float wantAlpha, wantRate;
    bool respawned;
  } cases[] = {{"brightening", 0, 0.5f, 2, 0.7f, 2, false},
               {"reaching the top", 0, 0.95f, 2, 1, -2, false},
               {"faded out", 0, 0.1f, -2, 0, 2, true},
               {"below a raised floor", 0.2f, 0.3f, -2, 0.2f, 2, true}};
  for (const Case& c : cases) {
    auto rain = Flowing<DS_RainConstructor>(scene, 270, 100, 1);
    rain->transparency.SetValue(68);  // opacity 81
    rain->alphaMin = c.alphaMin;
    DS_Sprite s = SpriteAt(400, 300);
    s.alpha = c.alpha;
    s.alphaRate = c.rate;
    rain->AdvanceClock(0.1f);
    scene.random = DS_Random();
    rain->UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.alpha, c.wantAlpha) << c.what;
    EXPECT_FLOAT_EQ(s.alphaRate, c.wantRate) << c.what;
    // A restart first re-draws the sway factor, then x and y. Without one, the rain has fallen 10
    // px to y 310.
    replay = ReplayAfter(1);  // the sway factor
    const float x = replay.Range(0, 800), y = replay.Range(0, 600);
    EXPECT_FLOAT_EQ(s.position.x, c.respawned ? x : 400) << c.what;
    EXPECT_FLOAT_EQ(s.position.y, c.respawned ? y : 310) << c.what;
    // The top byte is opacity 81 x alpha, truncated, over the default white.
    EXPECT_EQ(s.colour, uint32_t(81 * c.wantAlpha) << 24 | 0xFFFFFFu) << c.what;
  }
}

// ---- grass ----

using GrassTest = FlowTest;

TEST_F(GrassTest, PlacementStandsOnTheRegionBottomWithARandomPhaseAndMirror) {
  DS_GrassConstructor grass;
  grass.PlayIn(scene);
  auto copy = Copy(grass);
  // The bounds are set on the copy after it is made, and placement uses them.
  copy->x0 = 0.25f;  // 200 to 600 px
  copy->x1 = 0.75f;
  copy->y1 = 0.5f;  // bottom at 300 px
  std::vector<DS_Sprite> tufts(8);
  for (DS_Sprite& s : tufts) {
    s.halfWidth = 40;
    s.halfHeight = 80;
    s.colour = 0x12345678;
    copy->InitSprite(s);
  }
  replay = ReplayAfter(0);
  int mirrored = 0;
  for (const DS_Sprite& s : tufts) {
    const float x = replay.Range(200, 600);
    // Per tuft, the draws are x within the bounds, a phase of a uniform draw times a quarter turn,
    // then a mirror sign.
    const float phase = replay.Uniform() * 1.5707963705062866f;
    const float sign = replay.Sign();
    EXPECT_FLOAT_EQ(s.position.x, x);
    // The tuft stands on the bottom: 300 - half height 80 = 220.
    EXPECT_FLOAT_EQ(s.position.y, 220);
    // motion[5] keeps the anchor x and motion[4] the phase; the half width and colour are left as
    // they were.
    EXPECT_FLOAT_EQ(s.motion[5], x);
    EXPECT_FLOAT_EQ(s.motion[4], phase);
    EXPECT_EQ(s.axisX.x, sign);
    EXPECT_EQ(s.halfWidth, 40);
    EXPECT_EQ(s.colour, 0x12345678u);
    if (sign < 0) ++mirrored;
  }
  // With this fixed sequence, the eight tufts include both mirrored and unmirrored ones.
  EXPECT_GT(mirrored, 0);
  EXPECT_LT(mirrored, 8);
}

TEST_F(GrassTest, TheLeanFollowsASineOfClockPhaseAndPlaceAlongThePicture) {
  const double pi = 3.14159265358979;
  const double tan3 = std::tan(3 * pi / 180), tan5 = std::tan(5 * pi / 180);
  struct Case {
    const char* what;
    int width;
    float swayAngle, clock, phase, x, anchor, mirror;
    // In these cases the lean is the tangent of the sway angle times a sine of clock plus phase
    // plus the place across the width. At x 200 of 800, the place is a quarter turn, so the lean
    // is tan 3°; at 600 it is tan -3°. Half a radian-sixth of pi of clock or phase with angle 10
    // gives tan 5°. The place comes from the current x (200), not the anchor (210). With width 0
    // only phase and clock count.
    double wantLean;
  } cases[] = {
      {"a quarter along: leaning fully", 800, 3, 0, 0, 200, 210, 1, tan3},
      {"mirrored, leaning the same", 800, 3, 0, 0, 200, 210, -1, tan3},
      {"three quarters along: leaning back", 800, 3, 0, 0, 600, 600, 1, -tan3},
      {"at the start, upright", 800, 3, 0, 0, 0, 0, 1, 0},
      {"a sixth of pi of clock", 800, 10, 0.5235988f, 0, 0, 0, 1, tan5},
      {"a sixth of pi of phase", 800, 10, 0, 0.5235988f, 0, 0, 1, tan5},
      {"no sway angle", 800, 0, 1.3f, 0.4f, 123, 123, 1, 0},
      {"no picture yet: phase and clock only", 0, 3, 0, 1.5707964f, 50, 50, 1, tan3},
  };
  for (const Case& c : cases) {
    // The width is set before PlayIn so each new kind sees it.
    scene.view.referenceWidth = c.width;
    DS_GrassConstructor grass;
    grass.PlayIn(scene);
    grass.swayAngle = c.swayAngle;
    grass.clock = c.clock;
    DS_Sprite s;
    s.halfHeight = 80;
    s.position = {c.x, 220, 0};
    s.axisX = {c.mirror, 0, 0};
    s.motion[4] = c.phase;
    s.motion[5] = c.anchor;
    grass.UpdateSprite(s);
    EXPECT_NEAR(s.axisY.x, c.wantLean, 1e-5) << c.what;
    EXPECT_EQ(s.axisY.y, 1.0f) << c.what;
    // The centre shifts by -lean x half height from the anchor, so the bottom edge stays on the
    // anchor while the top leans.
    EXPECT_NEAR(s.position.x, c.anchor - c.wantLean * 80, 1e-3) << c.what;
    EXPECT_EQ(s.position.y, 220) << c.what;
    // Mirroring changes neither the lean nor the axis sign kept in axisX.x.
    EXPECT_EQ(s.axisX.x, c.mirror) << c.what;
  }
}

// ---- drawn through a sprite array ----

class FlowDrawTest : public rt::SceneTest {
 protected:
  // Colours are in 0xAARRGGBB.
  static constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
  void SetUp() override {
    SceneTest::SetUp();
    // A black picture the size of the screen: picture pixels are screen pixels.
    AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
    pictures.images[1].width = 160;
    pictures.images[1].height = 120;
    // A streak twice as high as wide: red top half, green bottom half.
    AddPicture(2, test::MakeImage(8, 16, [](int, int y) { return y < 8 ? kRed : kGreen; }));
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
  }
  template <class K>
  std::unique_ptr<DS_SpriteArrayObj> MakeArray(K& kind, uint32_t count) {
    kind.image = DS_ImageFileLink(2, rt::kModule);
    kind.spriteCount.value = count;
    // Size 40 on an 8 x 16 streak gives 20 x 40 px at scale 1.
    kind.spriteSize.value = 40;
    return std::unique_ptr<DS_SpriteArrayObj>(
        static_cast<DS_SpriteArrayObj*>(kind.CreateRenderObject(Context())));
  }
  gfx::Image Draw(DS_SpriteArrayObj& a) {
    Clear();
    light.DrawBackground();
    a.Render(light);
    return Shot();
  }
  DS_2D_Light light;
};

TEST_F(FlowDrawTest, RainStreaksMoveAndStandAlongTheirFall) {
  struct Case {
    const char* what;
    uint32_t angle;
    std::vector<std::pair<int, int>> red, green, black;
  } cases[] = {
      // Falling 10 px to (80, 70): 20 x 40 px upright, red above green.
      {"falling", 270, {{80, 58}, {72, 52}}, {{80, 82}, {88, 88}}, {{80, 45}, {95, 70}, {80, 95}}},
      // Going left 10 px to (70, 60): lying 40 x 20 px, its top (red) behind it on the right.
      {"going left",
       180,
       {{80, 60}, {88, 54}},
       {{60, 60}, {52, 66}},
       {{95, 60}, {70, 75}, {45, 60}}},
  };
  for (const Case& c : cases) {
    DS_RainConstructor rain;
    rain.PlayIn(scene);
    rain.flowAngle.value = c.angle;
    rain.flowSpeed = 100;
    // Fixing the scale at 1 makes the streak exactly 20 x 40 px, so the sample points fall where
    // the cases say.
    rain.scaleMin = rain.scaleMax = 1;
    auto array = MakeArray(rain, 1);
    DS_Sprite& s = array->sprites.front();
    s.position = {80, 60, 0};
    s.alpha = 1;  // placed at a random alpha
    array->Update(0.1f);
    const gfx::Image shot = Draw(*array);
    auto expect = [&](const std::vector<std::pair<int, int>>& points, test::Rgba want) {
      for (auto [x, y] : points)
        EXPECT_TRUE(test::Near(test::PixelAt(shot, x, y), want, 8))
            << c.what << " at " << x << "," << y;
    };
    expect(c.red, test::Unpack(kRed));
    expect(c.green, test::Unpack(kGreen));
    expect(c.black, {0, 0, 0});
  }
}

TEST_F(FlowDrawTest, GrassKeepsItsBottomEdgeOnTheAnchorWhileTheTopLeans) {
  DS_GrassConstructor grass;
  grass.PlayIn(scene);
  grass.swayAngle = 20;  // a lean that shows at this size
  auto array = MakeArray(grass, 3);
  // The drawn quads are read from the vertex buffer, four corners per tuft.
  array->Update(1.0f);  // first step: 0.2 clock seconds
  const auto* v = reinterpret_cast<const DX_V::PCT*>(array->vertexBuffer->Data());
  const gfx::Image shot = Draw(*array);
  int i = 0;
  float largestLean = 0;
  for (const DS_Sprite& s : array->sprites) {
    // The lean is the x component of the tuft's y axis.
    const float anchor = s.motion[5], lean = s.axisY.x;
    const DX_V::PCT* q = v + 4 * i++;
    largestLean = std::max(largestLean, std::fabs(lean));
    // Bottom corners 0 and 2 stay centred on the anchor at the picture's bottom.
    EXPECT_NEAR((q[0].x + q[2].x) / 2, anchor, 1e-3);
    // The picture's bottom is at 120 px on this 160 x 120 screen.
    EXPECT_NEAR(q[0].y, 120, 1e-3);
    EXPECT_NEAR(q[2].y, 120, 1e-3);
    // Top corners 1 and 3: 40 px up, moved sideways by -40 x lean.
    EXPECT_NEAR((q[1].x + q[3].x) / 2, anchor - 40 * lean, 1e-3);
    EXPECT_NEAR(q[1].y, 80, 1e-3);
    // A mirrored tuft has its texture's left edge on the right.
    EXPECT_EQ(q[0].x > q[2].x, s.axisX.x < 0);
    // Drawn: green near its foot, red near its top.
    const int x = int(std::lround(anchor));
    // Tufts whose anchors lie within 4 px of a side are not sampled.
    if (x < 4 || x > 155) continue;
    EXPECT_TRUE(test::Near(test::PixelAt(shot, x, 115), test::Unpack(kGreen), 8)) << x;
    // The red sample is 35 px up from the foot, so it is moved sideways by 35 x lean.
    EXPECT_TRUE(test::Near(test::PixelAt(shot, int(std::lround(anchor - 35 * lean)), 85),
                           test::Unpack(kRed), 8))
        << x;
  }
  // At least one tuft must lean more than 0.05, so the checks above test a visible lean.
  EXPECT_GT(largestLean, 0.05f);
}

}  // namespace
