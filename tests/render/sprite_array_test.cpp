// Sprite arrays: the count handler, strip and frame animation, and drawing through the light.
#include "render/sprite_array.h"

#include <vector>

#include "constructors/fish.h"
#include "lights/light_2d.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;

// ARGB colours with full alpha.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A fish that counts its placements and, with no speed, stays where it is put.
class CountingFish : public DS_FishConstructor {
 public:
  // With both top speeds 0, the fish adds no motion of its own, so tests set positions and motion
  // themselves. A spriteSize of 40 gives the 40-pixel width checked below.
  explicit CountingFish(int* inits) : inits_(inits) {
    maxSpeedX = maxSpeedY = 0;
    spriteSize.value = 40;
  }
  // Counts every placement, including those made by copies, before placing as usual.
  void InitSprite(DS_Sprite& s) override {
    ++*inits_;
    DS_FishConstructor::InitSprite(s);
  }
  // The copy keeps the same counter pointer, so placements made by the render object's own copy
  // still reach the test's count.
  CountingFish* Clone() const override { return new CountingFish(*this); }

 private:
  int* inits_;
};

// The quads written for the array: four PCT vertices per drawn sprite.
std::vector<DX_V::PCT> Vertices(const DS_SpriteArrayObj& a) {
  // Reads the vertex buffer's raw bytes; vertexBuffer must be non-null. Its size divided by the
  // vertex size gives the number of vertices written.
  const auto* v = reinterpret_cast<const DX_V::PCT*>(a.vertexBuffer->Data());
  return {v, v + a.vertexBuffer->Size() / sizeof(DX_V::PCT)};
}

// Fixture: a light over a screen-sized black picture, plus a two-colour sprite picture. inits
// counts placements across every fish a test makes.
class SpriteArrayTest : public rt::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // A picture the size of the screen: picture pixels are screen pixels.
    AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
    // Sprite image: red left half, green right half (aspect 0.5).
    AddPicture(2, test::MakeImage(16, 8, [](int x, int) { return x < 8 ? kRed : kGreen; }));
    pictures.images[1].width = 160;
    pictures.images[1].height = 120;
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
  }
  // Points the constructor at picture 2, sets the count directly rather than through SetValue, and
  // takes ownership of the render object it creates.
  std::unique_ptr<DS_SpriteArrayObj> MakeArray(DS_BaseSpriteProp& kind, uint32_t count) {
    kind.image = DS_ImageFileLink(2, rt::kModule);
    kind.spriteCount.value = count;
    return std::unique_ptr<DS_SpriteArrayObj>(
        static_cast<DS_SpriteArrayObj*>(kind.CreateRenderObject(Context())));
  }
  // Redraws the black background first, so sprites from earlier draws do not show.
  void Draw(DS_SpriteArrayObj& a) {
    Clear();
    light.DrawBackground();
    a.Render(light);
  }
  DS_2D_Light light;
  int inits = 0;
};

TEST_F(SpriteArrayTest, RenderObjectOwnsACopyOfItsConstructor) {
  CountingFish fish(&inits);
  auto array = MakeArray(fish, 2);
  ASSERT_NE(array, nullptr);
  EXPECT_NE(array->properties.get(), &fish);
  EXPECT_EQ(array->owner, array->properties.get());
  EXPECT_EQ(array->sprites.size(), 2u);
  // Two sprites mean two placements, both made through the copy, since the copy shares the
  // counter.
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(array->frames.size(), 1u);
  // Aspect is the image's height over its width, 8 / 16.
  EXPECT_FLOAT_EQ(array->aspect, 0.5f);
  // The copy's sprite count is bound: changing it reaches the array.
  array->properties->spriteCount.SetValue(3);
  EXPECT_EQ(array->sprites.size(), 3u);
}

TEST_F(SpriteArrayTest, LoweringTheCountHidesTheSurplusAndRaisingItShowsThemWhereTheyAre) {
  CountingFish fish(&inits);
  auto array = MakeArray(fish, 5);
  DS_BaseSpriteProp& p = *array->properties;
  // Update takes a clock time; each sprite moves by the elapsed time times its speed.
  for (DS_Sprite& s : array->sprites) s.motion[3] = 100;  // all swim right at 100 px/s
  array->Update(0.1f);

  // Lowering the count to 3 cuts the drawn quads to 12 vertices while all five sprites stay in the
  // list.
  p.spriteCount.SetValue(3);
  EXPECT_EQ(array->vertexCount, 12);
  EXPECT_EQ(array->sprites.size(), 5u);
  std::vector<float> before;
  for (const DS_Sprite& s : array->sprites) before.push_back(s.position.x);
  // From clock 0.1 to 0.2 at 100 px/s, each sprite moves 10 pixels.
  array->Update(0.2f);
  auto v = Vertices(*array);
  ASSERT_EQ(v.size(), 12u);
  int i = 0;
  for (const DS_Sprite& s : array->sprites) {
    EXPECT_FLOAT_EQ(s.position.x, before[size_t(i)] + 10) << "hidden sprites move too, " << i;
    if (i < 3) {
      // Vertex 1 of quad i sits at the sprite's Corner, so the drawn quad follows the sprite.
      EXPECT_FLOAT_EQ(v[size_t(4 * i + 1)].x, s.Corner().x) << i;
    }
    ++i;
  }

  p.spriteCount.SetValue(5);
  // Raising the count again shows sprites 4 and 5 without calling InitSprite.
  EXPECT_EQ(inits, 5) << "no sprite is placed again";
  array->Update(0.3f);
  v = Vertices(*array);
  ASSERT_EQ(v.size(), 20u);
  const DS_Sprite& fifth = array->sprites.back();
  // Two updates of 0.1 s after the snapshot make 20 pixels.
  EXPECT_FLOAT_EQ(fifth.position.x, before[4] + 20);
  // Vertex 17 is vertex 1 of the fifth quad, 4 x 4 + 1.
  EXPECT_FLOAT_EQ(v[17].x, fifth.Corner().x);
}

TEST_F(SpriteArrayTest, ACountOfZeroDrawsNothingButTheClockRuns) {
  struct Case {
    const char* what;
    uint32_t initial;
  } cases[] = {{"from the document", 0}, {"lowered while playing", 2}};
  for (const Case& c : cases) {
    CountingFish fish(&inits);
    auto array = MakeArray(fish, c.initial);
    // The sprites sit at the centre, so the black check at (80, 60) would catch any drawing.
    for (DS_Sprite& s : array->sprites) s.position = {80, 60, 0};
    array->Update(0.05f);
    array->properties->spriteCount.SetValue(0);
    // With nothing to draw, no vertex buffer exists.
    EXPECT_EQ(array->vertexBuffer, nullptr) << c.what;
    array->Update(0.1f);
    // The clock still reaches the time given, even though no quad is written.
    EXPECT_FLOAT_EQ(array->properties->clock, 0.1f) << c.what;
    Draw(*array);
    EXPECT_TRUE(Near(PixelAt(Shot(), 80, 60), {0, 0, 0})) << c.what;
  }
}

TEST_F(SpriteArrayTest, ACountBeyondOneMeshIsBoundedToWhatSixteenBitIndicesReach) {
  CountingFish fish(&inits);
  auto array = MakeArray(fish, 100000);
  // The 100000 requested sprites are cut to kMaxQuadsPerMesh.
  EXPECT_EQ(array->sprites.size(), size_t(kMaxQuadsPerMesh));
  EXPECT_EQ(array->vertexCount, 4 * kMaxQuadsPerMesh);
  array->Update(0.1f);
  const auto* idx = reinterpret_cast<const uint16_t*>(array->indexBuffer->Data());
  // Each quad uses six indices over its four vertices. The last index of the last quad names
  // vertex 4 x (n - 1) + 3, the highest one, which must fit in 16 bits.
  EXPECT_EQ(idx[6 * (kMaxQuadsPerMesh - 1) + 5], 4 * (kMaxQuadsPerMesh - 1) + 3);
}

TEST_F(SpriteArrayTest, SpritesDrawAtTheirPlaceMirroredWhenFacingLeftOrByTheMirrorSetting) {
  struct Case {
    const char* what;
    bool facingLeft;
    int mirror;
    bool leftIsRed;
  } cases[] = {{"facing right", false, 0, true},
               {"facing left", true, 0, false},
               {"mirror setting", false, 1, false},
               {"facing left and mirror setting", true, 1, true}};
  for (const Case& c : cases) {
    CountingFish fish(&inits);
    // A mirror value of 1 flips the image, and facing left flips it again, so the two cancel, as
    // the last case shows.
    fish.mirror.value = c.mirror;
    auto array = MakeArray(fish, 1);
    DS_Sprite& s = array->sprites.front();
    s.position = {80, 60, 0};
    // A negative halfWidth marks a sprite as facing left.
    if (c.facingLeft) s.halfWidth = -s.halfWidth;
    array->Update(0.1f);
    Draw(*array);
    // 40 x 20 pixels around (80, 60).
    const gfx::Image shot = Shot();
    const uint32_t left = c.leftIsRed ? kRed : kGreen, right = c.leftIsRed ? kGreen : kRed;
    // The quad spans x 60..100 and y 50..70, so x 64 and x 96 fall in the two halves, while x 56
    // and row 73 fall outside.
    EXPECT_TRUE(Near(PixelAt(shot, 64, 60), test::Unpack(left), 8)) << c.what;
    EXPECT_TRUE(Near(PixelAt(shot, 96, 60), test::Unpack(right), 8)) << c.what;
    // On the centre column, sampling mixes the red and green halves into about (128, 128, 0),
    // hence the wide tolerance.
    EXPECT_TRUE(Near(PixelAt(shot, 80, 52), {128, 128, 0}, 40)) << c.what;
    EXPECT_TRUE(Near(PixelAt(shot, 56, 60), {0, 0, 0})) << c.what;
    EXPECT_TRUE(Near(PixelAt(shot, 80, 73), {0, 0, 0})) << c.what;
  }
}

TEST_F(SpriteArrayTest, OpacityAndAdditiveBlending) {
  struct Case {
    const char* what;
    uint32_t transparency;
    int blend;
    uint32_t background;
    test::Rgba want;
  } cases[] = {{"opaque", 0, 0, 0xFF0000FF, {255, 0, 0}},
               {"half transparent", 50, 0, 0xFF0000FF, {127, 0, 128}},
               {"additive", 0, 1, 0xFF0000FF, {255, 0, 255}}};
  for (const Case& c : cases) {
    CountingFish fish(&inits);
    // Transparency 50 gives half coverage, so red over blue reads (127, 0, 128). The additive
    // blend sums the two colours to (255, 0, 255).
    fish.transparency.SetValue(c.transparency);
    fish.blend.value = c.blend;
    auto array = MakeArray(fish, 1);
    array->sprites.front().position = {80, 60, 0};
    array->Update(0.1f);
    // The target is cleared to blue instead of drawing the black picture, so blending has a colour
    // to mix with.
    d().Clear(gfx::clear::kTarget, c.background, 1.0f, 0);
    array->Render(light);
    EXPECT_TRUE(Near(PixelAt(Shot(), 64, 60), c.want, 3)) << c.what;
  }
}

TEST_F(SpriteArrayTest, AnImageThatDidNotLoadDrawsNothing) {
  CountingFish fish(&inits);
  // Picture 42 was never added, so the image cannot load. MakeArray is not used because it would
  // set picture 2.
  fish.image = DS_ImageFileLink(42, rt::kModule);
  fish.spriteCount.value = 1;
  std::unique_ptr<DS_SpriteArrayObj> array(
      static_cast<DS_SpriteArrayObj*>(fish.CreateRenderObject(Context())));
  array->sprites.front().position = {80, 60, 0};
  array->Update(0.1f);
  Clear();
  array->Render(light);
  EXPECT_TRUE(Near(PixelAt(Shot(), 80, 60), {0, 0, 0}));
}

// ---- animation ----

TEST_F(SpriteArrayTest, StripStepsAtItsOwnRateInRealTime) {
  CountingFish fish(&inits);
  fish.stripAnimated = true;
  fish.stripFrames = 4;
  fish.stripRate = 10;     // a frame every 0.1 s of real time
  fish.speed.value = 100;  // the strip ignores the speed setting
  fish.mirror.value = 1;   // and its range wins over the mirror
  auto array = MakeArray(fish, 2);
  // A frame of the strip is a quarter of the image: 4 x 8, taller than wide.
  EXPECT_FLOAT_EQ(array->sprites.front().aspect, 2.0f);
  struct Step {
    float t;
    unsigned frame;
  } steps[] = {{0.05f, 0},
               {0.16f, 1},
               {0.2f, 1},
               {0.3f, 2},
               {0.45f, 3},
               {0.6f, 0},
               // The clock goes back: the last switch drops to 0 and stepping resumes.
               {0.05f, 0},
               {0.12f, 1}};
  // The table fits one step per update once 0.1 s has passed since the last switch. At 0.16 it
  // switches; 0.2 is only 0.04 later and holds; 0.3 and 0.45 switch; 0.6 wraps the four frames
  // back to 0.
  for (const Step& s : steps) {
    array->Update(s.t);
    EXPECT_EQ(array->stripFrame, s.frame) << s.t;
    const auto v = Vertices(*array);
    for (int i = 0; i < 2; ++i) {
      // For both sprites, vertex 1 is the left edge at u = frame / 4 and vertex 2 the right edge
      // at (frame + 1) / 4.
      EXPECT_FLOAT_EQ(v[size_t(4 * i + 1)].u, s.frame / 4.0f) << s.t;
      EXPECT_FLOAT_EQ(v[size_t(4 * i + 2)].u, (s.frame + 1) / 4.0f) << s.t;
    }
  }
}

TEST_F(SpriteArrayTest, StripEdgeSettingsStayOnOneFrame) {
  struct Case {
    const char* what;
    uint32_t frames;
    float rate;
    float u1;
  } cases[] = {{"rate 0", 4, 0.0f, 0.25f}, {"no frames", 0, 10.0f, 1.0f}};
  for (const Case& c : cases) {
    CountingFish fish(&inits);
    fish.stripAnimated = true;
    fish.stripFrames = c.frames;
    fish.stripRate = c.rate;
    auto array = MakeArray(fish, 1);
    // About 29 updates, up to a clock near 2.9 s.
    for (float t = 0.1f; t < 3; t += 0.1f) array->Update(t);
    EXPECT_EQ(array->stripFrame, 0u) << c.what;
    EXPECT_FLOAT_EQ(Vertices(*array)[2].u, c.u1) << c.what;
    // A frame count of zero must not leave the sprite with a zero or flipped height.
    EXPECT_GT(array->sprites.front().halfHeight, 0) << c.what;
  }
}

TEST_F(SpriteArrayTest, ImageFramesFollowTheirDurationsOnTheObjectsClock) {
  CountingFish fish(&inits);
  auto array = MakeArray(fish, 1);
  array->sprites.front().position = {80, 60, 0};
  gfx::TexturePtr red =
      d().CreateTextureFromImage(test::MakeImage(2, 2, [](int, int) { return kRed; }));
  gfx::TexturePtr blue =
      d().CreateTextureFromImage(test::MakeImage(2, 2, [](int, int) { return kBlue; }));
  // Two one-colour frames replace the picture's single frame: red for 0.5 s, then blue for 0.25 s.
  array->frames = {red, blue};
  array->frameDurations = {0.5f, 0.25f};
  // Steps of 0.125 s at speed 50: the clock runs with real time. Switches are strict.
  struct Step {
    float t;
    unsigned frame;
    bool changed;
  } steps[] = {{0.5f, 0, false}, {0.625f, 1, true}, {0.875f, 1, false}, {1.0f, 0, true}};
  float t = 0;
  for (const Step& s : steps) {
    bool changed = false;
    // Advances in 0.125 s steps up to each entry's time; changed keeps only the last update's
    // result.
    while (t < s.t) {
      t += 0.125f;
      const unsigned before = array->currentFrame;
      array->Update(t);
      changed = array->currentFrame != before;
    }
    // At 0.5, red has lasted exactly 0.5 s and stays, since switches are strict. At 0.625 the
    // frame moves to blue. At 0.875 blue has lasted exactly 0.25 s and stays. At 1.0 it returns to
    // red.
    EXPECT_EQ(array->currentFrame, s.frame) << s.t;
    EXPECT_EQ(changed, s.changed) << s.t;
    Draw(*array);
    EXPECT_TRUE(Near(PixelAt(Shot(), 80, 60), test::Unpack(s.frame ? kBlue : kRed))) << s.t;
  }

  // More durations than frames (a damaged document): the frame drawn wraps around.
  array->frames = {red};
  // Three durations but only one frame, so the duration index runs past the frame list.
  array->frameDurations = {0.1f, 0.1f, 0.1f};
  for (int i = 0; i < 6; ++i) {
    array->Update(t += 0.15f);
    // With a single frame, every wrapped index resolves to red.
    EXPECT_EQ(array->CurrentTexture(), red);
  }
  // A still image never changes frame.
  array->frameDurations.clear();
  // Records the frame at the moment the durations are cleared.
  const unsigned still = array->currentFrame;
  for (int i = 0; i < 4; ++i) array->Update(t += 0.15f);
  EXPECT_EQ(array->currentFrame, still);
}

TEST_F(SpriteArrayTest, StepOnFrameChangeWritesPositionsOnlyWhenTheImageAdvances) {
  CountingFish fish(&inits);
  fish.stepOnFrameChange.value = 1;
  auto array = MakeArray(fish, 1);
  array->frameDurations = {0.25f};  // one frame, so only its switches matter
  DS_Sprite& s = array->sprites.front();
  s.position = {50, 60, 0};
  s.motion[3] = 80;  // 10 px per 0.125 s step
  float written = -1;
  float t = 0;
  // With the strict rule, a 0.25 s duration switches first at 0.375 (0.25 is not past it) and next
  // at 0.75, since 0.625 is exactly 0.25 s later.
  for (int step = 1; step <= 6; ++step) {
    array->Update(t += 0.125f);
    // Vertex 1 is the left edge, so adding the absolute half width recovers the centre x that was
    // written. fabs covers a left-facing sprite.
    const float x = Vertices(*array)[1].x + std::fabs(s.halfWidth);
    // Switches at clocks 0.375 and 0.75 (steps 3 and 6).
    if (step % 3 == 0) written = s.position.x;
    // Before the first switch, written is -1 and nothing is checked. After it, the vertices must
    // keep the position from the last switch while the sprite itself keeps moving.
    if (written >= 0) {
      EXPECT_FLOAT_EQ(x, written) << step;
    }
  }
  // Six steps of 10 pixels from 50.
  EXPECT_FLOAT_EQ(written, 50 + 6 * 10);
}

}  // namespace
