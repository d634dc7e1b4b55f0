// The remaining scene objects while playing: static pictures and flowers, lightning, fog, god
// rays and sparkles, swarms of tumbling 3D objects, and the clock.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "animation/animation_controllers.h"
#include "animation/clock.h"
#include "animation/object_3d_ctrl.h"
#include "constructors/objects_3d_in_2d.h"
#include "constructors/other_sprites.h"
#include "lights/light_2d.h"
#include "platform/image/image.h"
#include "render/sprite.h"
#include "render/sprite_array.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;

// ---- motion rules in an 800 x 600 picture ----

using RegionTest = rt::PictureRegionTest;

// Frames at 60 per second; at the default speed 50 the clock runs with real time.
void Step(DS_BaseSpriteProp& kind, DS_Sprite& s, int frame) {
  kind.AdvanceClock(float(frame) / 60.0f);
  kind.UpdateSprite(s);
}

TEST_F(RegionTest, LightningStrikesAndFlickersOnlyWhenItsTimerSays) {
  DS_LightingConstructor bolt;
  bolt.PlayIn(scene);
  bolt.spriteSize.value = 100;
  bolt.x0 = 0.5f;  // region 400..800 x 0..600
  DS_Sprite s;
  s.aspect = 2;  // 50 x 100
  bolt.InitSprite(s);
  EXPECT_EQ(s.alpha, 0.0f);
  int strikes = 0, flickers = 0, darkFrames = 0;
  for (int k = 1; k <= 60 * 30; ++k) {
    const float before = s.alpha, timer = s.timer;
    const math::Vec3 place = s.position;
    Step(bolt, s, k);
    const float since = bolt.clock - timer;
    if (before == 0.0f) {
      // Dark: a strike needs more than a clock second since the last decision.
      if (s.alpha == 0.0f) {
        ++darkFrames;
        EXPECT_EQ(s.position.x, place.x);
        continue;
      }
      ASSERT_GT(since, 1.0f) << "struck too early at frame " << k;
      EXPECT_EQ(s.alpha, 1.0f);
      EXPECT_EQ(s.timer, bolt.clock);
      // Wholly inside the region, with its tilt of at most 22.5 degrees.
      EXPECT_GE(s.position.x, 425.0f);
      EXPECT_LE(s.position.x, 775.0f);
      EXPECT_GE(s.position.y, 50.0f);
      EXPECT_LE(s.position.y, 550.0f);
      EXPECT_LE(std::fabs(s.axisY.x), std::sin(0.3926991f) + 1e-6f);
      ++strikes;
    } else if (s.alpha == 1.0f) {
      ASSERT_GT(since, 0.15f) << "flickered too early at frame " << k;
      ++flickers;
    } else {
      // Lit: dims by six per clock second, down to dark.
      EXPECT_NEAR(s.alpha, std::max(0.0f, before - bolt.frameStep * 6), 1e-5f);
    }
    EXPECT_EQ(s.colour >> 24, uint32_t(255 * s.alpha));
  }
  // One chance in two each clock second: about 15 strikes in 30 seconds.
  EXPECT_GT(strikes, 5);
  EXPECT_GT(flickers, 0);
  EXPECT_GT(darkFrames, 60 * 10);
}

TEST_F(RegionTest, FogDriftsBreathesAndSpinsWithItsCentreKeptInTheRegion) {
  struct Case {
    const char* what;
    float driftX, driftY;
  } cases[] = {{"sideways", 40, 0}, {"both ways", 30, 20}, {"still", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FogConstructor fog;
    fog.PlayIn(scene);
    fog.driftX = c.driftX;
    fog.driftY = c.driftY;
    fog.alphaSpeed = 0.3f;
    fog.x0 = fog.y0 = 0.25f;  // region 200..600 x 150..450
    fog.x1 = fog.y1 = 0.75f;
    DS_Sprite s;
    s.alphaRate = fog.alphaSpeed;
    fog.InitSprite(s);
    const float vx = s.motion[3], vy = s.motion[4];
    EXPECT_LE(std::fabs(vx), c.driftX);
    EXPECT_LE(std::fabs(vy), c.driftY);
    // Half a clock second: too short to reach an edge from the middle at these speeds.
    s.position = {400, 300, 0};
    const math::Vec3 turned = math::TransformNormal({1, 0, 0}, s.rotation);
    const float spin = std::atan2(turned.y, turned.x);
    for (int k = 1; k <= 30; ++k) Step(fog, s, k);
    EXPECT_NEAR(s.position.x, 400 + vx * fog.clock, 1e-3f);
    EXPECT_NEAR(s.position.y, 300 + vy * fog.clock, 1e-3f);
    EXPECT_NEAR(std::atan2(s.axisX.y, s.axisX.x), 30 * spin, 1e-4f);
    EXPECT_GE(s.alpha, fog.alphaMin);
    EXPECT_LE(s.alpha, fog.alphaMax);
  }
  // Past the region's right edge the centre turns back, whatever its speed was.
  DS_FogConstructor fog;
  fog.PlayIn(scene);
  fog.x1 = 0.5f;  // right edge at 400
  DS_Sprite s;
  fog.InitSprite(s);
  s.position = {399, 300, 0};
  s.motion[3] = 40;
  s.motion[4] = 0;
  for (int k = 1; k <= 6; ++k) Step(fog, s, k);
  EXPECT_EQ(s.motion[3], -40.0f);
  EXPECT_LT(s.position.x, 401.0f);
}

TEST_F(RegionTest, GodRaysStandAsTallAsThePictureSlantedByTheirAngle) {
  struct Case {
    uint32_t angle;
    float slant;
  } cases[] = {{90, 0}, {80, -0.17633f}, {100, 0.17633f}, {270, 0}, {360, 1000}};
  for (const Case& c : cases) {
    DS_GodRayConstructor rays;
    rays.PlayIn(scene);
    rays.rayAngle.value = c.angle;
    rays.spriteSize.value = 64;
    rays.y0 = 0.5f;  // region 0..800 x 300..600
    DS_Sprite s;
    rays.InitSprite(s);
    EXPECT_NEAR(s.axisY.x, c.slant, 1e-4f) << c.angle;
    EXPECT_EQ(s.axisY.y, 1.0f);
    EXPECT_EQ(s.halfWidth, 32.0f);
    EXPECT_EQ(s.halfHeight, 300.0f);
    EXPECT_EQ(s.position.y, 150.0f);  // half the region's height
    EXPECT_LE(std::fabs(s.motion[3]), 10.0f);
  }
}

TEST_F(RegionTest, SparklesGrowFromSideDToTwiceDAsTheyBrighten) {
  DS_SparkleConstructor sparkle;
  sparkle.PlayIn(scene);
  sparkle.spriteSize.value = 40;  // d = 20
  DS_Sprite s;
  sparkle.InitSprite(s);
  EXPECT_LE(std::fabs(s.motion[3]), 25.0f);
  EXPECT_LE(std::fabs(s.motion[4]), 25.0f);
  for (float alpha : {0.0f, 0.5f, 1.0f}) {
    s.alpha = alpha;
    s.alphaRate = 0;
    Step(sparkle, s, 1);
    EXPECT_FLOAT_EQ(s.halfWidth, 10 * (1 + alpha));
    EXPECT_FLOAT_EQ(s.halfHeight, 10 + alpha * s.halfWidth * 0.5f);
  }
}

// ---- pictures drawn through a light ----

class ObjectDrawTest : public rt::SceneTest {
 protected:
  static constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
  void SetUp() override {
    SceneTest::SetUp();
    // A black picture the size of the screen: picture pixels are screen pixels.
    AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
    pictures.images[1].width = 160;
    pictures.images[1].height = 120;
    // Twice as wide as high: red left half, green right half.
    AddPicture(2, test::MakeImage(16, 8, [](int x, int) { return x < 8 ? kRed : kGreen; }));
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
  }
  template <class K>
  std::unique_ptr<DS_SpriteArrayObj> MakeArray(K& kind) {
    kind.image = DS_ImageFileLink(2, rt::kModule);
    kind.spriteSize.value = 40;
    return std::unique_ptr<DS_SpriteArrayObj>(
        static_cast<DS_SpriteArrayObj*>(kind.CreateRenderObject(Context())));
  }
  gfx::Image Draw(DS_ABObj& object) {
    Clear();
    light.DrawBackground();
    object.Render(light);
    return Shot();
  }
  void ExpectColours(const gfx::Image& shot, std::initializer_list<std::pair<int, int>> points,
                     uint32_t colour, const char* what) {
    for (auto [x, y] : points)
      EXPECT_TRUE(Near(PixelAt(shot, x, y), test::Unpack(colour), 8))
          << what << " at " << x << "," << y;
  }
  DS_2D_Light light;
};

TEST_F(ObjectDrawTest, StaticPictureStandsInItsRectangleTurnedCounterClockwise) {
  struct Case {
    uint32_t angle;
    int32_t left, right, top, bottom;
    std::pair<int, int> red, green;
  } cases[] = {
      {0, 60, 100, 50, 70, {70, 60}, {90, 60}},
      // A quarter turn on the screen: the picture's right end points up.
      {90, 70, 90, 40, 80, {80, 70}, {80, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    DS_StatObjConstructor picture;
    picture.PlayIn(scene);
    picture.objectRect.offsetX.value = 80;
    picture.objectRect.offsetY.value = 60;
    picture.rotationAngle.value = c.angle;
    auto array = MakeArray(picture);
    EXPECT_TRUE(array->staticObject);
    for (int k = 1; k <= 5; ++k) array->Update(float(k) / 60.0f);  // it never moves
    const auto& placed = static_cast<const DS_StatObjConstructor&>(*array->properties);
    EXPECT_EQ(placed.objectRect.left.value, c.left);
    EXPECT_EQ(placed.objectRect.right.value, c.right);
    EXPECT_EQ(placed.objectRect.top.value, c.top);
    EXPECT_EQ(placed.objectRect.bottom.value, c.bottom);
    const int hit[2] = {c.right, c.bottom}, miss[2] = {c.right + 1, c.bottom};
    EXPECT_TRUE(array->HitTest(hit));
    EXPECT_FALSE(array->HitTest(miss));
    PlacementQuad quad;
    placed.GetPlacementQuad(quad);
    EXPECT_EQ(quad[0], float(c.left));
    EXPECT_EQ(quad[1], float(c.bottom));
    EXPECT_EQ(quad[15], float(c.right));
    EXPECT_EQ(quad[16], float(c.top));

    const gfx::Image shot = Draw(*array);
    ExpectColours(shot, {c.red}, kRed, "left end");
    ExpectColours(shot, {c.green}, kGreen, "right end");
    ExpectColours(shot, {{c.left - 3, 60}, {c.right + 3, 60}, {80, c.top - 3}, {80, c.bottom + 3}},
                  0xFF000000u, "outside");
  }
}

TEST_F(ObjectDrawTest, FlowerLeansOnItsBottomEdge) {
  DS_FlowerConstructor flower;
  flower.PlayIn(scene);
  flower.swayAngle = 20;  // a lean that shows at this size
  flower.objectRect.offsetX.value = 80;
  flower.objectRect.offsetY.value = 60;
  auto array = MakeArray(flower);  // 40 wide, 20 high: bottom edge at y = 70
  for (float t : {0.5f, 1.0f, 1.5f, 3.0f, 4.5f}) {
    array->Update(t);
    const float lean = std::tan(std::sin(array->properties->clock) * 20 * float(M_PI) / 180);
    const auto* v = reinterpret_cast<const DX_V::PCT*>(array->vertexBuffer->Data());
    // Corners 0 and 2 are the bottom ones, 1 and 3 the top ones.
    EXPECT_NEAR(v[0].y, 70, 1e-3f);
    EXPECT_NEAR(v[2].y, 70, 1e-3f);
    EXPECT_NEAR((v[0].x + v[2].x) / 2, 80, 1e-3f);
    EXPECT_NEAR(v[1].y, 50, 1e-3f);
    EXPECT_NEAR((v[1].x + v[3].x) / 2, 80 - 20 * lean, 1e-3f) << t;
  }
}

// ---- swarms of 3D objects ----

class SwarmTest : public ObjectDrawTest {
 protected:
  // Real leaves: the falling-leaves example's mesh and texture, carried in the records.
  std::unique_ptr<DS_3D_in_2D_array> MakeSwarm(uint32_t angle, uint32_t count) {
    DS_3D_in_2D_array_Constructor leaves;
    leaves.PlayIn(scene);
    leaves.meshRecord.name = u"leaf.x";
    leaves.meshRecord.data = rt::ReadAsset("examples/falling_leaves/leaf.x");
    leaves.textureRecord.name = u"maple_leaf.png";
    leaves.textureRecord.data = rt::ReadAsset("examples/falling_leaves/maple_leaf.png");
    leaves.objectCount.value = count;
    leaves.objectSize.value = 40;
    leaves.driftSpeed.value = 10;
    leaves.driftAngle = angle;
    leaves.UpdateDriftVectors();
    return std::unique_ptr<DS_3D_in_2D_array>(
        static_cast<DS_3D_in_2D_array*>(leaves.CreateRenderObject(Context())));
  }
  static DS_LeafFallAnim& Leaf(DS_Frame* object) {
    return static_cast<DS_LeafFallAnim&>(*object->animation);
  }
};

TEST_F(SwarmTest, ObjectsDriftAlongTheirAngleAndAreDrawnWithTheirMesh) {
  struct Case {
    uint32_t angle;
    float dx, dy;  // direction on the screen, y down
  } cases[] = {{0, 1, 0}, {90, 0, -1}, {270, 0, 1}, {225, -M_SQRT1_2, M_SQRT1_2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto swarm = MakeSwarm(c.angle, 3);
    ASSERT_NE(swarm->meshPart.vertexBuffer, nullptr);
    ASSERT_NE(swarm->meshPart.texture, nullptr);
    EXPECT_GT(swarm->meshPart.origin[0], 0.0f);  // the mesh's radius
    ASSERT_EQ(swarm->meshPart.children.size(), 3u);
    for (DS_Frame* object : swarm->meshPart.children) {
      Leaf(object).drift = math::Translation(80, 60, 0);
      Leaf(object).lastTime = 0;
    }
    swarm->Update(0);
    const gfx::Image before = Draw(*swarm);
    // Half a second without wobble: a straight line of driftSpeed x factor x 50 pixels a second.
    for (int k = 1; k <= 30; ++k) swarm->Update(float(k) / 60.0f);
    EXPECT_FLOAT_EQ(swarm->animationTime, 0.5f);
    for (DS_Frame* object : swarm->meshPart.children) {
      const DS_LeafFallAnim& leaf = Leaf(object);
      const float moved = 10 * leaf.speedFactor * 50 * 0.5f;
      EXPECT_NEAR(leaf.drift[3][0], 80 + c.dx * moved, 1e-2f);
      EXPECT_NEAR(leaf.drift[3][1], 60 + c.dy * moved, 1e-2f);
    }
    const gfx::Image after = Draw(*swarm);
    int lit = 0, changed = 0;
    for (uint32_t y = 0; y < 120; y += 2)
      for (uint32_t x = 0; x < 160; x += 2) {
        lit += PixelAt(after, x, y).r > 40;
        changed += !Near(PixelAt(after, x, y), PixelAt(before, x, y), 10);
      }
    EXPECT_GT(lit, 20) << "the leaves are drawn";
    EXPECT_GT(changed, 20) << "and they move";
  }
}

TEST_F(SwarmTest, CountChangesAddAtTheBackRemoveFromTheFrontAndAreBounded) {
  auto swarm = MakeSwarm(270, 3);
  std::list<DS_Frame*>& objects = swarm->meshPart.children;
  const std::vector<DS_Frame*> first(objects.begin(), objects.end());
  swarm->arrayCtrl->objectCount.SetValue(5);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), objects.begin()));
  const DS_Frame* newest = objects.back();
  swarm->arrayCtrl->objectCount.SetValue(1);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects.front(), newest);
  swarm->arrayCtrl->objectCount.SetValue(4000000000u);
  EXPECT_EQ(objects.size(), DS_3D_in_2D_array::kMaxObjects);

  // None: nothing drawn, the time still kept.
  swarm->arrayCtrl->objectCount.SetValue(0);
  swarm->Update(2.5f);
  EXPECT_EQ(swarm->animationTime, 2.5f);
  const gfx::Image shot = Draw(*swarm);
  for (uint32_t y = 0; y < 120; y += 4)
    for (uint32_t x = 0; x < 160; x += 4) ASSERT_TRUE(Near(PixelAt(shot, x, y), {0, 0, 0}));
}

// ---- the clock, from the resource module's own mesh and pictures ----

class ClockTest : public ObjectDrawTest {
 protected:
  void SetUp() override {
    ObjectDrawTest::SetUp();
    ResRecord mesh;
    mesh.data = rt::ReadAsset("modules/common_res.dll/DDS/70.x");
    mesh.resourceId = 70;
    mesh.library = rt::kModule;
    resources.GetRecords({rt::kModule, 70}).push_back(mesh);
    for (int32_t number : {71, 72}) {
      const std::vector<uint8_t> bytes =
          rt::ReadAsset("modules/common_res.dll/DDS/" + std::to_string(number) + ".png");
      gfx::Image image;
      ASSERT_TRUE(gfx::DecodeImage(bytes.data(), bytes.size(), &image)) << number;
      AddPicture(number, std::move(image));
    }
    localTime = [this](TimeOfDay& out) {
      out = now;
      return readable;
    };
  }
  std::unique_ptr<DS_3DObjArray> MakeClock(uint32_t size) {
    DS_ClockConstructor clock(&scene.view);  // in the middle of the picture
    clock.texture = DS_ImageFileLink(71, rt::kModule);
    clock.handsTexture = DS_ImageFileLink(72, rt::kModule);
    clock.mesh = DS_MeshFile(70, rt::kModule);
    clock.size.SetValue(size);
    return std::unique_ptr<DS_3DObjArray>(
        static_cast<DS_3DObjArray*>(clock.CreateRenderObject(Context())));
  }
  // Where a point of the hands' mesh lands for the hand frame.
  static math::Vec3 OnScreen(const DS_Frame* hand, float meshZ) {
    return math::TransformCoord({0, 0, meshZ}, hand->world);
  }

  TimeOfDay now;
  bool readable = true;
};

TEST_F(ClockTest, HandsShowTheTimeAroundTheCentreOfA1920x1080Picture) {
  scene.view.referenceWidth = 1920;
  scene.view.referenceHeight = 1080;
  auto clock = MakeClock(400);
  const auto& area = static_cast<const DS_ClockConstructor&>(*clock->objectCtrl).area;
  EXPECT_EQ(area.left.value, 760);
  EXPECT_EQ(area.right.value, 1160);
  EXPECT_EQ(area.top.value, 340);
  EXPECT_EQ(area.bottom.value, 740);
  const DS_Frame* face = clock->instances.front().get();
  const DS_Frame* hour = face->children.front();
  const DS_Frame* minute = face->children.back();
  struct Case {
    TimeOfDay time;
    float hourDegrees, minuteDegrees;  // clockwise from 12 on the screen
  } cases[] = {{{3, 0, 0}, 90, 0}, {{12, 30, 0}, 15, 180}, {{15, 30, 30}, 105, 183}};
  for (const Case& c : cases) {
    now = c.time;
    clock->Update(1);
    // The tips: the hour hand reaches half the radius, the minute hand 0.64 of it.
    for (auto [hand, degrees, reach] : {std::tuple{hour, c.hourDegrees, 0.5f * 200},
                                        std::tuple{minute, c.minuteDegrees, 0.64f * 200}}) {
      const float a = degrees * float(M_PI) / 180;
      const math::Vec3 tip = OnScreen(hand, 50);
      EXPECT_NEAR(tip.x, 960 + reach * std::sin(a), 0.05f) << c.time.hours << ":" << c.time.minutes;
      EXPECT_NEAR(tip.y, 540 - reach * std::cos(a), 0.05f) << c.time.hours << ":" << c.time.minutes;
    }
  }
  // A time that cannot be read leaves both hands where they were.
  const math::Matrix hourBefore = hour->world, minuteBefore = minute->world;
  readable = false;
  now = {6, 0, 0};
  clock->Update(2);
  EXPECT_EQ(hour->world, hourBefore);
  EXPECT_EQ(minute->world, minuteBefore);
}

TEST_F(ClockTest, FaceAndHandsAreDrawnInTheArea) {
  // A clock filling the middle of the 160 x 120 picture: centre (80, 60), radius 50.
  auto clock = MakeClock(100);
  now = {3, 0, 0};
  clock->Update(1);
  const gfx::Image shot = Draw(*clock);
  auto brightness = [&](int x, int y) {
    const test::Rgba p = PixelAt(shot, x, y);
    return p.r + p.g + p.b;
  };
  // The pale dial between hands and marks, black outside the face.
  EXPECT_GT(brightness(80 - 15, 60 + 12), 500);
  EXPECT_LT(brightness(80, 5), 30);
  EXPECT_LT(brightness(20, 60), 30);
  // The hour hand points at 3, the minute hand at 12: dark on them, pale beside them.
  EXPECT_LT(brightness(80 + 15, 60), 300);
  EXPECT_GT(brightness(80 - 15, 60), 500);
  EXPECT_LT(brightness(80, 60 - 20), 300);
  EXPECT_GT(brightness(80, 60 + 20), 500);
}

}  // namespace
