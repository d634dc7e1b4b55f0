// Fish, birds and ghosts: placement, swimming, turning, bouncing, speed changes and fading.
#include "constructors/fish.h"

#include <cmath>

#include "lights/light_2d.h"
#include "render/random.h"
#include "render/sprite.h"
#include "render/sprite_array.h"
#include "render_test_util.h"

namespace {

// Fixture for the fish, bird and ghost kinds; the picture region it sets up is 800 x 600 px, which
// is where the placement ranges 0 to 800 and 0 to 600 below come from.
class FishTest : public rt::PictureRegionTest {
 protected:
  // A sprite as the array creates it, placed by the kind.
  static DS_Sprite Placed(DS_FishConstructor& kind, float aspect) {
    DS_Sprite s;
    // The aspect must be set before InitSprite because placement sizes the sprite from it: with
    // size 120 and aspect about 0.5874, the longer side gets a half width of 60 and the half
    // height becomes 60 x 0.5874, about 35.24.
    s.aspect = aspect;
    // The colour is refreshed before placement, in the same order the array uses; a placed gold
    // fish keeps the opaque white 0xFFFFFFFF.
    s.RefreshColour(kind.spriteColour.value, kind.opacity());
    kind.InitSprite(s);
    return s;
  }
  // A sprite swimming at (x, y) with velocity (vx, vy), facing its way, that makes no random
  // speed decisions.
  static DS_Sprite Swimming(float x, float y, float vx, float vy, float halfWidth = 60) {
    DS_Sprite s;
    s.position = {x, y, 0};
    // motion[3] and motion[4] hold the velocity across and down in px per clock second.
    s.motion[3] = vx;
    s.motion[4] = vy;
    // A negative half width is what makes a fish face left, so it is kept in step with the sign of
    // vx.
    s.halfWidth = vx < 0 ? -halfWidth : halfWidth;
    s.halfHeight = 30;
    // With the timer this far ahead, the clock minus the timer stays negative, so a speed re-draw
    // never comes due.
    s.timer = 1e9f;
    return s;
  }
};

TEST_F(FishTest, PlacementDrawsSpeedThenPlaceAndSizesTheLongerSide) {
  DS_FishConstructor fish;  // the embedded gold fish: 80 x 50 px/s, size 120
  fish.PlayIn(scene);
  fish.spriteSize.value = 120;
  const float aspect = 84.0f / 2860.0f * 20.0f;  // one of 20 strip frames of 143 x 84
  for (int i = 0; i < 4; ++i) {
    const DS_Sprite s = Placed(fish, aspect);
    // Replay the same draws: vx, vy, x, y.
    scene.random = DS_Random();
    for (int skip = 0; skip < 4 * i; ++skip) scene.random.Rand();
    const float vx = scene.random.Range(-80, 80), vy = scene.random.Range(-50, 50);
    const float x = scene.random.Range(0, 800), y = scene.random.Range(0, 600);
    EXPECT_FLOAT_EQ(s.motion[3], vx) << i;
    EXPECT_FLOAT_EQ(s.motion[4], vy) << i;
    EXPECT_FLOAT_EQ(s.position.x, x) << i;
    EXPECT_FLOAT_EQ(s.position.y, y) << i;
    // Half of size 120 goes on the longer side, the width here, since the aspect is below 1.
    EXPECT_FLOAT_EQ(std::fabs(s.halfWidth), 60) << i;
    EXPECT_NEAR(s.halfHeight, 35.24f, 0.01f) << i;
    EXPECT_EQ(s.halfWidth < 0, vx < 0) << "faces the way it swims, " << i;
    EXPECT_EQ(s.colour, 0xFFFFFFFFu) << i;
  }
}

TEST_F(FishTest, FishTurnOnlyWhenWhollyOutsideAtASideAndFaceTheirNewWay) {
  struct Case {
    const char* what;
    float x, vx;
    // Traced for the left case: from x 35 at -10 px a step, the fish is at -55 after nine steps,
    // with its right edge at 5, still inside. After ten steps it is at -65, with its right edge at
    // -5, wholly outside, so it turns there. Being half outside at the start does not turn it.
    float turnsAt;  // position at the step that turns it
  } cases[] = {{"left, starting half outside", 35, -100, -65},
               {"right, starting half outside", 765, 100, 865}};
  for (const Case& c : cases) {
    DS_FishConstructor fish;
    fish.PlayIn(scene);
    DS_Sprite s = Swimming(c.x, 300, c.vx, 0);
    float t = 0;
    int turns = 0;
    // After turning at step ten, the fish swims back 30 steps to about x 235, far from the other
    // side, so exactly one turn is expected in 40 steps.
    for (int step = 0; step < 40; ++step) {
      fish.AdvanceClock(t += 0.1f);  // 10 px a step
      const float before = s.motion[3];
      fish.UpdateSprite(s);
      // A turn is detected as a change of sign in vx across one update.
      if ((before < 0) != (s.motion[3] < 0)) {
        ++turns;
        EXPECT_NEAR(s.position.x, c.turnsAt, 1e-3) << c.what;
      }
      EXPECT_EQ(s.halfWidth < 0, s.motion[3] < 0) << c.what << " step " << step;
      EXPECT_FLOAT_EQ(std::fabs(s.motion[3]), 100) << c.what;
    }
    EXPECT_EQ(turns, 1) << c.what;
  }
}

TEST_F(FishTest, FishBounceAsSoonAsTheyCrossTheTopOrBottom) {
  struct Case {
    const char* what;
    float y, vy, wantVy;
  } cases[] = {{"crossing the top", 25, -20, 20},
               {"crossing the bottom", 575, 20, -20},
               {"inside", 300, -20, -20}};
  for (const Case& c : cases) {
    DS_FishConstructor fish;
    fish.PlayIn(scene);
    DS_Sprite s = Swimming(400, c.y, 50, c.vy);
    fish.AdvanceClock(0.02f);
    fish.UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.motion[4], c.wantVy) << c.what;
    EXPECT_FLOAT_EQ(s.motion[3], 50) << c.what;
  }
}

TEST_F(FishTest, WithoutHorizontalSpeedFishOnlyDriftUpAndDown) {
  DS_FishConstructor fish;
  fish.PlayIn(scene);
  // The horizontal speed is drawn from zero width, so across 20 speed decisions neither x nor the
  // facing sign may ever change.
  fish.maxSpeedX = 0;
  fish.spriteSize.value = 40;
  DS_Sprite s = Placed(fish, 0.5f);
  const float x = s.position.x, halfWidth = s.halfWidth;
  float t = 0;
  for (int step = 0; step < 200; ++step) {  // 20 s: speed decisions every second
    fish.AdvanceClock(t += 0.1f);
    fish.UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.position.x, x);
    EXPECT_FLOAT_EQ(s.halfWidth, halfWidth);
  }
}

TEST_F(FishTest, SpeedsAreRedrawnOnlyAfterMoreThanARealSecondForAboutHalfTheFish) {
  DS_FishConstructor fish;
  fish.PlayIn(scene);
  fish.spriteSize.value = 10;
  std::vector<DS_Sprite> shoal;
  for (int i = 0; i < 100; ++i) {
    shoal.push_back(Placed(fish, 1.0f));
    // Centred 400 px from each side and 300 from top and bottom, no fish reaches an edge in these
    // steps, so any change in speed can only come from a re-draw.
    shoal.back().position = {400, 300, 0};  // far from every edge: no turn or bounce
  }
  auto speeds = [&] {
    std::vector<std::pair<float, float>> v;
    // Magnitudes are compared, so only a re-drawn speed counts as a change, not a flip of sign.
    for (const DS_Sprite& s : shoal) v.push_back({std::fabs(s.motion[3]), std::fabs(s.motion[4])});
    return v;
  };
  auto step = [&](float t) {
    fish.AdvanceClock(t);
    const auto before = speeds();
    std::vector<float> signs;
    for (DS_Sprite& s : shoal) signs.push_back(s.motion[3]);
    for (DS_Sprite& s : shoal) fish.UpdateSprite(s);
    int changed = 0;
    const auto after = speeds();
    for (size_t i = 0; i < shoal.size(); ++i) {
      if (before[i] != after[i]) ++changed;
      // A new speed keeps the direction across.
      if (before[i].first != after[i].first) {
        EXPECT_EQ(signs[i] < 0, shoal[i].motion[3] < 0);
      }
    }
    return changed;
  };
  EXPECT_EQ(step(0.5f), 0);
  // Placed sprites start with their timer at 0 here, so the clock must exceed the timer by more
  // than one second: at 1.0 the difference is exactly 1.
  EXPECT_EQ(step(1.0f), 0) << "exactly one second is not more than one";
  const int changed = step(1.25f);
  // About half of the 100 fish re-draw, allowing for random spread: strictly between 30 and 70.
  EXPECT_GT(changed, 30);
  EXPECT_LT(changed, 70);
  // Every fish records the decision time, including those that kept their speed.
  for (const DS_Sprite& s : shoal) EXPECT_FLOAT_EQ(s.timer, 1.25f);
  // The difference 2.25 - 1.25 is exactly 1 again, so no fish decides.
  EXPECT_EQ(step(2.25f), 0);
}

TEST_F(FishTest, BirdsGlideDownwardAndNeverCrawlAcross) {
  struct Case {
    float vx, vy;
    float wantVy;
    bool vxRedrawn;
  } cases[] = {{-60, -10, 35 + (-10) * 0.3f / 0.7f, false},
               {60, 0, 35, false},
               {60, 34, 35 + 34 * 0.3f / 0.7f, false},
               {60, 40, 40, false},
               {60, -40, -40, false},
               {-20, 40, 40, true},
               {55, 40, 40, true}};
  for (const Case& c : cases) {
    DS_BirdConstructor bird;  // 80 x 50 px/s
    bird.PlayIn(scene);
    DS_Sprite s = Swimming(400, 300, c.vx, c.vy);
    bird.AdvanceClock(0.01f);
    bird.UpdateSprite(s);
    EXPECT_NEAR(s.motion[4], c.wantVy, 1e-4) << c.vx << "," << c.vy;
    if (c.vxRedrawn) {
      EXPECT_GE(std::fabs(s.motion[3]), 56) << c.vx;
      EXPECT_LE(std::fabs(s.motion[3]), 80) << c.vx;
      EXPECT_EQ(s.motion[3] < 0, c.vx < 0) << c.vx;
    } else {
      EXPECT_FLOAT_EQ(s.motion[3], c.vx);
    }
  }
}

TEST_F(FishTest, GhostsFadeBetweenTheirBoundsAndComeBackElsewhere) {
  struct Case {
    const char* what;
    float alpha, rate;
    float wantAlpha, wantRate;
    bool respawned;
  } cases[] = {{"fading in", 0.5f, 0.66f, 0.5f + 0.2f * 0.66f, 0.66f, false},
               {"reaching the top", 0.95f, 0.66f, 1.0f, -0.66f, false},
               {"faded out", 0.1f, -0.66f, 0.0f, 0.66f, true}};
  for (const Case& c : cases) {
    DS_GhostConstructor ghost;  // opacity 127
    ghost.PlayIn(scene);
    ghost.spriteSize.value = 40;
    ghost.spriteColour.value = 0x00336699;  // 0x00BBGGRR
    DS_Sprite s = Swimming(400, 300, 10, 0, 20);
    s.alpha = c.alpha;
    s.alphaRate = c.rate;
    ghost.AdvanceClock(0.2f);
    ghost.UpdateSprite(s);
    EXPECT_FLOAT_EQ(s.alpha, c.wantAlpha) << c.what;
    EXPECT_FLOAT_EQ(s.alphaRate, c.wantRate) << c.what;
    // Not respawned, the ghost has moved 10 px/s x 0.2 s from 400 to 402; any other x means it was
    // placed anew.
    EXPECT_EQ(s.position.x != 402, c.respawned) << c.what;
    // The top byte is the opacity 127 scaled by alpha and truncated, e.g. 127 x 0.632 = 80.26
    // gives 80. The colour bytes 0x00BBGGRR are reordered to RGB 0x996633 below it.
    EXPECT_EQ(s.colour, uint32_t(127 * c.wantAlpha) << 24 | 0x996633u) << c.what;
  }
}

// ---- a shoal in a sprite array, drawn through the light ----

class ShoalTest : public rt::SceneTest {};

TEST_F(ShoalTest, AShoalSwimsTurnsAtTheSidesAndIsMirroredWhenSwimmingLeft) {
  AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
  pictures.images[1].width = 160;  // picture pixels are screen pixels
  pictures.images[1].height = 120;
  AddPicture(2, test::MakeImage(16, 8, [](int, int) { return 0xFFFF8000u; }));
  // The light must be created, sized and reset in this order before anything is drawn through it.
  DS_2D_Light light;
  light.picture = DS_ImageFileLink(1, rt::kModule);
  light.OnCreateDevice(Context());
  light.Resize(160, 120);
  light.OnResetDevice();
  DS_FishConstructor fish;
  fish.PlayIn(scene);
  fish.image = DS_ImageFileLink(2, rt::kModule);
  fish.spriteCount.value = 3;
  fish.spriteSize.value = 24;
  // The kind creates the render object as a base pointer; it is cast to the sprite array it is and
  // owned by the unique_ptr.
  std::unique_ptr<DS_SpriteArrayObj> shoal(
      static_cast<DS_SpriteArrayObj*>(fish.CreateRenderObject(Context())));
  ASSERT_EQ(shoal->sprites.size(), 3u);
  DS_BaseSpriteProp& p = *shoal->properties;

  std::vector<float> start;
  for (const DS_Sprite& s : shoal->sprites) start.push_back(s.position.x);
  int turns = 0;
  float t = 0;
  for (int frame = 0; frame < 600; ++frame) {  // 18 s at 30 ms
    std::vector<float> vx;
    // Velocities before the update are kept to detect which fish turned in this frame.
    for (const DS_Sprite& s : shoal->sprites) vx.push_back(s.motion[3]);
    shoal->Update(t += 0.03f);
    // The vertex buffer holds four vertices per sprite in sprite order, read as position, colour
    // and texture coordinates.
    const auto* v = reinterpret_cast<const DX_V::PCT*>(shoal->vertexBuffer->Data());
    int i = 0;
    for (const DS_Sprite& s : shoal->sprites) {
      if ((vx[size_t(i)] < 0) != (s.motion[3] < 0)) {
        ++turns;
        // It turned only once wholly outside the region at a side.
        EXPECT_TRUE(p.IsLeftOfRegion(s) || p.IsRightOfRegion(s)) << "frame " << frame;
      }
      // Swimming left, the texture's left edge (u 0) is on the quad's right.
      const bool mirrored = v[4 * i].x > v[4 * i + 2].x;
      EXPECT_EQ(mirrored, s.motion[3] < 0) << "frame " << frame << " sprite " << i;
      // Mirroring is done only by the corner positions: corner 0 keeps u 0 whether or not the fish
      // faces left.
      EXPECT_EQ(v[4 * i].u, 0.0f);
      ++i;
    }
  }
  EXPECT_GE(turns, 3);
  int i = 0;
  // Every fish must have moved across by the end.
  for (const DS_Sprite& s : shoal->sprites) EXPECT_NE(s.position.x, start[size_t(i++)]);

  // And the shoal is drawn: orange where a fish is.
  Clear();
  light.DrawBackground();
  shoal->Render(light);
  light.DrawFinal();
  const gfx::Image shot = Shot();
  int visible = 0;
  for (const DS_Sprite& s : shoal->sprites) {
    const int x = int(s.position.x), y = int(s.position.y);
    // Fish whose centres lie within 2 px of the screen's edges are not sampled, so every pixel
    // read is on screen and inside the fish.
    if (x < 2 || x > 157 || y < 2 || y > 117) continue;
    ++visible;
    // On the black picture, the fish's centre pixel must be the texture's orange within a
    // tolerance of 4.
    EXPECT_TRUE(test::Near(test::PixelAt(shot, x, y), {255, 128, 0}, 4)) << x << "," << y;
  }
  EXPECT_GE(visible, 1);
}

}  // namespace
