// Butterflies: the ramps, flapping, flight and decision rules of the body controller, the 3D
// object array's instances, the clock's controllers, and a butterfly drawn through the light.
#include "animation/butterfly.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/animation_controllers.h"
#include "animation/clock.h"
#include "animation/object_3d_ctrl.h"
#include "lights/light_2d.h"
#include "player/resource_cache.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;

// Library name under which AddMesh files the meshes; the drawing tests also link the wing texture
// from it.
constexpr const char16_t* kCommon = u"common_res.dll";

// Puts a point through a matrix, so that expectations read as positions. Argument order is matrix
// first, the reverse of TransformCoord.
math::Vec3 Apply(const math::Matrix& m, math::Vec3 p) { return math::TransformCoord(p, m); }

::testing::AssertionResult NearVec(const math::Vec3& got, const math::Vec3& want,
                                   float tol = 1e-3f) {
  // Each component is checked on its own against tol, so the allowed region is a box, not a
  // sphere. A failure prints both vectors.
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
      std::fabs(got.z - want.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x << ", "
         << want.y << ", " << want.z << ")";
}

// The body: a box 10 x 10 thick and 80 long from tail (-z) to head (+z).
const char* kBodyX =
    "xof 0303txt 0032\n"
    "Mesh {\n 8;\n"
    " -5.0;-5.0;-40.0;, 5.0;-5.0;-40.0;, 5.0;5.0;-40.0;, -5.0;5.0;-40.0;,\n"
    " -5.0;-5.0;40.0;, 5.0;-5.0;40.0;, 5.0;5.0;40.0;, -5.0;5.0;40.0;;\n"
    " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;\n"
    "}\n";
// One wing: a flat blade reaching 60 along +x from the body's axis, 30 wide.
const char* kWingX =
    "xof 0303txt 0032\n"
    "Mesh {\n 4;\n 0.0;0.0;-15.0;, 60.0;0.0;-15.0;, 60.0;0.0;15.0;, 0.0;0.0;15.0;;\n"
    " 1;\n 4;0,1,2,3;;\n"
    "}\n";

// The scene uses an 800 x 600 reference picture with a butterfly constructor playing in it. Fresh
// rebuilds the generator and zeroes the owner's step and clock, so every butterfly made through it
// starts from the same draws and stands still until a test sets a step.
class ButterflyTest : public rt::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Controllers place in an 800 x 600 picture unless a test lays one out.
    scene.view.referenceWidth = 800;
    scene.view.referenceHeight = 600;
    owner.PlayIn(scene);
  }
  // Stores the text's bytes without the terminating zero as resource `number` of the common
  // library. Records are appended, so registering the same number twice adds a second record.
  void AddMesh(int32_t number, const char* text) {
    ResRecord record;
    record.data.assign(text, text + std::strlen(text));
    record.resourceId = number;
    record.library = kCommon;
    resources.GetRecords({kCommon, number}).push_back(record);
  }
  // A butterfly made from the scene generator's first draws, its clock stopped.
  std::unique_ptr<AC_Butterfly> Fresh() {
    // Resetting the generator is what lets tests name exact draws. Leaving it alone would shift
    // every expected position and decision.
    scene.random = DS_Random();
    owner.frameStep = 0;
    owner.clock = 0;
    return std::make_unique<AC_Butterfly>(&owner);
  }

  DS_ButterflyConstructor owner;
  DS_Frame frame;
};

// Each start is {current, target, rate}. SetTarget with rate 0 keeps the speed and signs it toward
// the target: 250 toward -78 becomes -250, and 0.1 s moves 50 to 25. A target equal to current
// still turns the rate negative (-3), but nothing moves.
TEST(RampValueTest, MovesTowardItsTargetAndStopsOnIt) {
  struct Case {
    const char* what;
    RampValue start;
    float newTarget, newRate, dt;
    float rate, current;  // after SetTarget, then after Advance
  } cases[] = {
      {"a step short of the target", {0, 0, 4}, 10, 0, 1, 4, 4},
      {"overshoot is cut at the target", {0, 0, 4}, 10, 0, 3, 4, 10},
      {"rate 0 keeps the speed and points it down", {50, 50, 250}, -78, 0, 0.1f, -250, 25},
      {"downward overshoot is cut too", {0, 0, 4}, -5, 0, 2, -4, -5},
      {"a new rate points at the target", {10, 10, 350}, -180, 350, 0.5f, -350, -165},
      {"already there: nothing moves", {7, 7, 3}, 7, 0, 1, -3, 7},
  };
  for (const Case& c : cases) {
    RampValue v = c.start;
    v.SetTarget(c.newTarget, c.newRate);
    EXPECT_FLOAT_EQ(v.rate, c.rate) << c.what;
    v.Advance(c.dt);
    EXPECT_FLOAT_EQ(v.current, c.current) << c.what;
  }
}

// The box fractions are of the 800 x 600 picture, so x falls in 200..600 and y in 300..600.
TEST_F(ButterflyTest, StartsAtARandomPointOfItsBoxAndFollowsItsSize) {
  owner.x0 = 0.25f;
  owner.x1 = 0.75f;
  owner.y0 = 0.5f;
  owner.y1 = 1.0f;
  owner.size.value = 200;
  auto b = Fresh();
  // Draws 41, 18467 and 6334 of the generator, in that order.
  EXPECT_NEAR(b->position.x, 200.50050f, 1e-3f);
  EXPECT_NEAR(b->position.y, 469.07559f, 1e-3f);
  EXPECT_EQ(b->position.z, 0.0f);
  EXPECT_NEAR(b->heading.current, 69.58953f, 1e-3f);
  EXPECT_EQ(b->heading.target, b->heading.current);
  EXPECT_TRUE(NearVec(Apply(b->sizeScale, {1, 1, 1}), {2, 2, 2}));
  // Size reads as a percentage: 200 gave scale 2. A change through SetValue re-scales a butterfly
  // that already exists.
  owner.size.SetValue(50);
  EXPECT_TRUE(NearVec(Apply(b->sizeScale, {1, 1, 1}), {0.5f, 0.5f, 0.5f}));
}

TEST_F(ButterflyTest, WingsBeatBetweenTheirLimitsAndFaceTheViewerByTheirSide) {
  auto b = Fresh();
  b->position = {400, 300, 0};
  owner.frameStep = 0.05f;  // 7 x 0.05 x 100 = 35 degrees a step while rising
  struct Step {
    float angle, speed;
  } steps[] = {{35, 100}, {70, -160}, {14, -160}, {-42, -160}, {-98, 100}, {-63, 100}};
  for (const Step& s : steps) {
    b->Update(frame);
    EXPECT_NEAR(b->wingAngle, s.angle, 1e-3f);
    EXPECT_EQ(b->wingSpeed, s.speed) << "at " << s.angle;
    // The two side flags follow the angle's sign in opposite ways; no step here lands on exactly
    // 0.
    EXPECT_EQ(b->leftWing->side, s.angle > 0);
    EXPECT_EQ(b->rightWing->side, s.angle < 0);
  }
  // Both wings rise and fall together: the right one is the left one mirrored.
  const float a = Radians(-63);
  EXPECT_TRUE(
      NearVec(Apply(b->leftWing->wing, {10, 0, 0}), {10 * std::cos(a), 10 * std::sin(a), 0}));
  EXPECT_TRUE(
      NearVec(Apply(b->rightWing->wing, {10, 0, 0}), {-10 * std::cos(a), 10 * std::sin(a), 0}));
  // Updated on its own, a wing leaves the frame unculled and carries the frame's local offset to
  // its world origin.
  DS_Frame wingFrame;
  wingFrame.local = math::Translation(0, 0, 5);
  b->leftWing->Update(wingFrame);
  EXPECT_FALSE(wingFrame.cullFlag);
  EXPECT_TRUE(NearVec(Apply(wingFrame.world, {0, 0, 0}), {0, 0, 5}));
}

TEST_F(ButterflyTest, WorldTiltsBanksBobsAndTurnsTheBodyBeforePlacingIt) {
  // Points of the body at (0, 0, 1) (the head) and (1, 0, 0) (the wing axis), placed by a
  // paused butterfly at (100, 50); composed independently from the rotations.
  struct Case {
    const char* what;
    uint32_t size;
    float wingAngle, bank, forward, heading;
    math::Vec3 head, side;
  } cases[] = {
      {"level, turned a quarter", 100, 0, 0, 100, 90, {100.9848f, 49.8264f, 0}, {100, 50, -1}},
      {"twice the size, wings at 45",
       200,
       45,
       0,
       100,
       90,
       {101.4487f, 46.6983f, 0},
       {99.4791f, 47.0456f, -2}},
      {"slow: nose up 7.5 more", 100, 0, 0, 50, 90, {100.9537f, 49.6993f, 0}, {100, 50, -1}},
      {"banked 20", 100, 0, 20, 100, 90, {100.9848f, 49.8264f, 0}, {100.0594f, 50.3368f, -0.9397f}},
      {"heading 0", 100, 0, 0, 100, 0, {100, 49.8264f, 0.9848f}, {101, 50, 0}},
  };
  for (const Case& c : cases) {
    owner.size.value = c.size;
    auto b = Fresh();
    b->position = {100, 50, 0};
    b->wingAngle = c.wingAngle;
    b->bank = {c.bank, c.bank, 50};
    b->forward = {c.forward, c.forward, 350};
    b->heading = {c.heading, c.heading, 350};
    // A zero matrix, so any real position in world was written by Update rather than kept or
    // multiplied from the old world.
    frame.world = math::Scaling(0, 0, 0);
    b->Update(frame);
    EXPECT_TRUE(NearVec(Apply(frame.world, {0, 0, 1}), c.head)) << c.what;
    EXPECT_TRUE(NearVec(Apply(frame.world, {1, 0, 0}), c.side)) << c.what;
    // A bank that has been reached is taken back to level.
    EXPECT_EQ(b->bank.target, 0.0f) << c.what;
    // In the level cases the bank already sits at 0. As with RampValue's equal target, the rate
    // still turns negative.
    EXPECT_EQ(b->bank.rate, -50.0f) << c.what;
  }
}

TEST_F(ButterflyTest, FliesAlongItsHeadingAtItsSpeedsBeforeTheRampsMove) {
  struct Case {
    float heading;
    math::Vec3 position;
  } cases[] = {{0, {405, 305, 0}}, {180, {395, 305, 0}}, {90, {400, 305, 0}}};
  for (const Case& c : cases) {
    auto b = Fresh();
    b->position = {400, 300, 0};
    b->heading = {c.heading, c.heading, 350};
    b->wingAngle = -70;  // level after this step's beat, so the body does not bob
    b->climb.SetTarget(-100, 0);
    owner.frameStep = 0.1f;
    b->Update(frame);
    EXPECT_TRUE(NearVec(b->position, c.position)) << "heading " << c.heading;
    // The step used the old climb; the ramp moved afterwards.
    EXPECT_FLOAT_EQ(b->climb.current, 25) << "heading " << c.heading;
    // The body is placed at the position after this step's move.
    EXPECT_TRUE(NearVec(Apply(frame.world, {0, 0, 0}), c.position)) << "heading " << c.heading;
  }
}

TEST_F(ButterflyTest, OutsideItsBoxItTurnsOrClimbsBackIn) {
  owner.x0 = 0.25f;  // 200 ... 600
  owner.x1 = 0.75f;
  owner.y0 = 0.5f;  // 300 ... 600
  struct Case {
    const char* what;
    math::Vec3 position;
    float headingTarget, headingRate, forwardTarget, climbTarget, climbRate;
    int wished;
  } cases[] = {
      {"right of the box", {601, 400, 0}, -180, -350, 300, 50, 250, 0},
      {"left of the box", {199, 400, 0}, 0, -350, 300, 50, 250, 0},
      {"above the box", {400, 299, 0}, 100, 350, 50, 100, 250, 1},
      {"below the box", {400, 601, 0}, 100, 350, 50, -190, -250, 0},
  };
  for (const Case& c : cases) {
    auto b = Fresh();
    b->position = c.position;
    b->heading = {100, 100, 350};
    b->Update(frame);
    EXPECT_EQ(b->heading.target, c.headingTarget) << c.what;
    EXPECT_EQ(b->heading.rate, c.headingRate) << c.what;
    EXPECT_EQ(b->forward.target, c.forwardTarget) << c.what;
    EXPECT_EQ(b->forward.rate, 350) << c.what;
    EXPECT_EQ(b->climb.target, c.climbTarget) << c.what;
    EXPECT_EQ(b->climb.rate, c.climbRate) << c.what;
    EXPECT_EQ(b->wishedMode, c.wished) << c.what;
  }
}

TEST_F(ButterflyTest, DecidesEveryQuarterSecondFromTheSceneGenerator) {
  auto b = Fresh();  // draws 41, 18467, 6334
  b->position = {400, 300, 0};
  owner.clock = 0.3f;
  b->Update(frame);  // 26500 mod 5 = 0: sink at a speed drawn from 19169
  EXPECT_EQ(b->wishedMode, 0);
  EXPECT_NEAR(b->climb.target, -78.84823f, 1e-3f);
  EXPECT_EQ(b->climb.rate, -250);
  // The clock of each decision is recorded; the next one waits until at least a quarter second has
  // passed since it (0.5 - 0.3 = 0.2 is too soon).
  EXPECT_EQ(b->lastDecision, 0.3f);

  owner.clock = 0.5f;  // too soon: nothing drawn
  b->Update(frame);
  EXPECT_EQ(b->lastDecision, 0.3f);

  owner.clock = 0.6f;  // 15724 mod 5 = 4: a turn, rate from 11478, 29358 even: to 155...205
  b->Update(frame);
  EXPECT_NEAR(b->heading.target, 196.14200f, 1e-3f);
  EXPECT_NEAR(b->heading.rate, 155.08744f, 1e-3f);
  EXPECT_EQ(b->lastDecision, 0.6f);

  owner.clock = 0.9f;  // 24464 mod 5 = 4 again, but the last turn is not done: no turn
  b->Update(frame);
  EXPECT_NEAR(b->heading.target, 196.14200f, 1e-3f);
  EXPECT_EQ(b->lastDecision, 0.9f);
  // Reading the next draw checks how many the decisions consumed: the refused turn at 0.9 draws
  // nothing past its mode roll.
  EXPECT_EQ(scene.random.Rand(), 5705);
}

TEST_F(ButterflyTest, GlidesOnceTheWingsAreWellDownAndFlapsAgainWhenWished) {
  struct Case {
    const char* what;
    int wished, mode;
    float wingAngle, forward;
    int modeAfter;
    float wingMax, wingSpeed;
  } cases[] = {
      {"wings well down: glide", 1, 0, -30, 50, 1, 0, -1.6f},
      {"wings not yet down: wait", 1, 0, -20, 50, 0, 0, -160},
      {"flap again, slowly flying", 0, 1, -30, 10, 0, 55, 160},
      // Drawn from 26500 between -160 and 110 / 3 - 50.
      {"flap again, flying fast", 0, 1, -30, 110, 0, 55, -41.38473f},
  };
  // Gliding starts only once the wings are below somewhere between -20 and -30. A glide sets
  // wingMax to 0 and cuts wingSpeed to a hundredth (-160 to -1.6). Flapping again restores wingMax
  // 55, at 160 when slow and at a drawn speed when fast.
  for (const Case& c : cases) {
    auto b = Fresh();
    b->position = {400, 300, 0};
    b->wishedMode = c.wished;
    b->flightMode = c.mode;
    b->wingAngle = c.wingAngle;
    b->wingSpeed = -160;
    b->forward = {c.forward, c.forward, 350};
    b->Update(frame);
    EXPECT_EQ(b->flightMode, c.modeAfter) << c.what;
    EXPECT_EQ(b->wingMax, c.wingMax) << c.what;
    EXPECT_NEAR(b->wingSpeed, c.wingSpeed, 1e-3f) << c.what;
  }
}

TEST_F(ButterflyTest, CountChangesAddAtTheBackAndRemoveFromTheFront) {
  owner.count.value = 3;
  std::unique_ptr<DS_3DObjArray> array(
      static_cast<DS_3DObjArray*>(owner.CreateRenderObject(Context())));
  ASSERT_EQ(array->instances.size(), 3u);
  ASSERT_EQ(array->parts.size(), 2u);
  DS_3D_Obj_Ctrl& ctrl = *array->objectCtrl;
  // Shrinking to one must leave this butterfly, the last one: removal takes from the front.
  const DS_Frame* third = array->instances.back().get();
  // Each body with its two wings, in list order.
  auto expectAttached = [&](const char* when) {
    std::vector<DS_Frame*> bodies, wings;
    for (const FrameTree& body : array->instances) {
      bodies.push_back(body.get());
      EXPECT_EQ(body->children.size(), 2u) << when;
      wings.insert(wings.end(), body->children.begin(), body->children.end());
    }
    // Part 0 holds every body and part 1 every wing, in instance order with two wings per body.
    // After each count change both lists must match the instances again.
    EXPECT_EQ(array->parts[0].instanceFrames, bodies) << when;
    EXPECT_EQ(array->parts[1].instanceFrames, wings) << when;
  };
  expectAttached("at three");

  ctrl.count.SetValue(1);
  ASSERT_EQ(array->instances.size(), 1u);
  EXPECT_EQ(array->instances.front().get(), third);
  expectAttached("down to one");

  ctrl.count.SetValue(3);
  ASSERT_EQ(array->instances.size(), 3u);
  EXPECT_EQ(array->instances.front().get(), third);
  for (const FrameTree& body : array->instances) {
    const auto* b = static_cast<const AC_Butterfly*>(body->animation.get());
    EXPECT_GE(b->position.x, 0);
    EXPECT_LE(b->position.x, 800);
    EXPECT_GE(b->position.y, 0);
    EXPECT_LE(b->position.y, 600);
  }
  expectAttached("up to three again");

  ctrl.count.SetValue(0);
  EXPECT_TRUE(array->instances.empty());
  expectAttached("at none");

  // A huge count is held at the array's maximum rather than allocating that many.
  ctrl.count.SetValue(4000000000u);
  EXPECT_EQ(array->instances.size(), DS_3DObjArray::kMaxInstances);
}

TEST_F(ButterflyTest, ArrayAdvancesTheClockAndMovesEveryWingWithItsBody) {
  owner.speed.value = 100;  // the clock runs at twice real time
  std::unique_ptr<DS_3DObjArray> array(
      static_cast<DS_3DObjArray*>(owner.CreateRenderObject(Context())));
  DS_Frame& body = *array->instances.front();
  auto* b = static_cast<AC_Butterfly*>(body.animation.get());
  b->heading = {0, 0, 350};
  b->forward = {100, 100, 350};
  array->Update(0.05f);
  // A speed of 100 doubles the real step: 0.05 becomes 0.1, and the clock adds it from 0.
  EXPECT_FLOAT_EQ(array->objectCtrl->frameStep, 0.1f);
  EXPECT_FLOAT_EQ(array->objectCtrl->clock, 0.1f);
  // The body's own half size and quarter turn: its head (+z) points along x, tilted up 10.
  const math::Vec3 origin = Apply(body.world, {0, 0, 0});
  const math::Vec3 head = Apply(body.world, {0, 0, 2});
  EXPECT_NEAR(head.x - origin.x, std::cos(Radians(10)), 1e-3f);
  EXPECT_NEAR(head.y - origin.y, -std::sin(Radians(10)), 1e-3f);
  for (DS_Frame* wing : body.children) {
    const auto* w = static_cast<const AC_ButterflyWing*>(wing->animation.get());
    // The wing's own matrix is applied first, then the body's world, so each wing moves with its
    // body.
    EXPECT_EQ(wing->world, w->wing * body.world);
  }
}

class ButterflyDrawTest : public ButterflyTest {
 protected:
  void SetUp() override {
    ButterflyTest::SetUp();
    // A black picture the size of the screen: picture pixels are screen pixels.
    pictures.images[1] = {test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }), 160, 120};
    // The body is expected red and the wings green, the colours of pictures 6 and 64.
    pictures.images[6] = {test::MakeImage(2, 2, [](int, int) { return 0xFFFF0000u; })};
    pictures.images[64] = {test::MakeImage(2, 2, [](int, int) { return 0xFF00FF00u; })};
    // The body and wing meshes are registered as resources 68 and 69 of the common library.
    AddMesh(68, kBodyX);
    AddMesh(69, kWingX);
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
    owner.texture = DS_ImageFileLink(64, kCommon);
    owner.speed.value = 0;  // paused: the state set here is what is drawn
  }
  DS_2D_Light light;
};

TEST_F(ButterflyDrawTest, BodyAndWingsAreDrawnWhereTheFlightPutsThem) {
  // At (80, 60) heading right: the body from x 60 to 100, nose slightly up; the wings, seen
  // edge on from the side, reach down the screen (+y) at a positive angle, up at a negative one,
  // and the body bobs the other way.
  struct Case {
    float wingAngle;
    int bodyY, wingX, wingY, emptyY;
  } cases[] = {{50, 61, 82, 70, 45}, {-50, 64, 78, 50, 75}};
  for (const Case& c : cases) {
    std::unique_ptr<DS_3DObjArray> array(
        static_cast<DS_3DObjArray*>(owner.CreateRenderObject(Context())));
    // The wing mesh's single quad must arrive as two triangles.
    ASSERT_EQ(array->parts[1].triangleCount, 2);
    auto* b = static_cast<AC_Butterfly*>(array->instances.front()->animation.get());
    b->position = {80, 60, 0};
    b->heading = {0, 0, 350};
    b->forward = {100, 100, 350};
    b->wingAngle = c.wingAngle;
    Clear();
    light.DrawBackground();
    // With the speed 0 nothing moves, but the update still builds the world matrices that Render
    // draws.
    array->Update(1.0f);
    array->Render(light);
    const gfx::Image shot = Shot();
    EXPECT_TRUE(Near(PixelAt(shot, 65, c.bodyY), {255, 0, 0})) << c.wingAngle;
    EXPECT_TRUE(Near(PixelAt(shot, c.wingX, c.wingY), {0, 255, 0})) << c.wingAngle;
    EXPECT_TRUE(Near(PixelAt(shot, 82, c.emptyY), {0, 0, 0})) << c.wingAngle;
    // Well ahead of the nose the screen stays background black.
    EXPECT_TRUE(Near(PixelAt(shot, 120, 60), {0, 0, 0})) << c.wingAngle;
  }
}

TEST_F(ButterflyDrawTest, NoInstancesDrawNothing) {
  owner.count.value = 0;
  // With a count of 0 the array is created empty; Update and Render must then leave the background
  // untouched.
  std::unique_ptr<DS_ABObj> array(owner.CreateRenderObject(Context()));
  Clear();
  light.DrawBackground();
  array->Update(1.0f);
  array->Render(light);
  const gfx::Image shot = Shot();
  for (int y = 0; y < 120; y += 4)
    for (int x = 0; x < 160; x += 4)
      ASSERT_TRUE(Near(PixelAt(shot, x, y), {0, 0, 0})) << x << "," << y;
}

TEST(ClockControllerTest, HandsFollowTheTimeOfDay) {
  struct Case {
    int h, m, s;
    float hour, minute;
  } cases[] = {
      {3, 0, 0, 90, 0}, {12, 30, 0, 15, 180}, {15, 30, 30, 105, 183}, {23, 59, 30, 359.5f, 357}};
  for (const Case& c : cases) {
    // The hour hand turns 30 degrees an hour plus 0.5 a minute, with 12 and 24 read as 0: 15:30:30
    // gives 90 + 15 = 105, with the seconds not counted. The minute hand turns 6 a minute plus 0.1
    // a second: 30:30 gives 183.
    EXPECT_NEAR(AC_ClockArrow::HandAngle(true, c.h, c.m, c.s), c.hour, 1e-3f) << c.h << ":" << c.m;
    EXPECT_NEAR(AC_ClockArrow::HandAngle(false, c.h, c.m, c.s), c.minute, 1e-3f)
        << c.h << ":" << c.m;
  }
}

TEST_F(ButterflyTest, StaticPlacementScalesAndMovesTheClockWithItsSettings) {
  scene.view.referenceWidth = 1920;
  scene.view.referenceHeight = 1080;
  DS_ClockConstructor clock(&scene.view);  // centre (960, 540), size 400
  AC_Static place(&clock);
  DS_Frame face;
  face.local = math::Translation(0, 0, 1);
  place.Update(face);
  // With centre (960, 540) and size 400, a unit step along x lands 400 to the right.
  EXPECT_TRUE(NearVec(Apply(face.world, {1, 0, 0}), {1360, 540, 1}));

  clock.size.SetValue(200);
  // The area is the size-wide square on the centre: 960 ± 100 and 540 ± 100.
  EXPECT_EQ(clock.area.left.value, 860);
  EXPECT_EQ(clock.area.right.value, 1060);
  EXPECT_EQ(clock.area.top.value, 440);
  EXPECT_EQ(clock.area.bottom.value, 640);
  clock.area.offsetX.value = 100;
  clock.area.offsetY.value = 50;
  // Notify rebuilds the edges around the offsets: left 100 - 100 = 0 and bottom 50 + 100 = 150.
  clock.area.Notify(nullptr);
  EXPECT_EQ(clock.area.left.value, 0);
  EXPECT_EQ(clock.area.bottom.value, 150);
  place.Update(face);
  // The placement follows the new centre (100, 50) with a unit step of 200: 100 + 200 = 300.
  EXPECT_TRUE(NearVec(Apply(face.world, {1, 0, 0}), {300, 50, 1}));
}

}  // namespace
