// The fake lake, the underwater light and the flame light on the headless device: the lake's
// mirrored band, its turning wobble and its tint; the underwater waves that move the captured
// slide but keep its colours; flames and heat haze where they belong and changing over time;
// and, for all three, device resets, objects drawn through them, defaults from the module and
// missing pictures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "lights/fake_lake.h"
#include "lights/flame_light.h"
#include "lights/underwater.h"
#include "platform/image/image.h"
#include "render/abobj.h"
#include "render/mesh.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;
using Rgb = test::Rgba;

const Rgb kBlack{0, 0, 0};
constexpr const char16_t* kCommon = u"common_res.dll";

int RedAt(int x) { return x * 255 / 159; }
int GreenAt(int y) { return y * 255 / 119; }

// 160 x 120: red grows to the right, green downwards.
gfx::Image Gradient() {
  return test::MakeImage(160, 120,
                         [](int x, int y) { return test::Pack(RedAt(x), GreenAt(y), 64, 255); });
}

// Black and white vertical stripes `period` pixels wide: any sideways shift shows at the edges.
gfx::Image Stripes(uint32_t w, uint32_t h, int period) {
  return test::MakeImage(w, h,
                         [=](int x, int) { return (x / period) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
}

// Repeatable texel noise in every channel.
uint8_t Hash(int x, int y, int salt) {
  uint32_t n = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
  n = (n ^ (n >> 13)) * 1274126177u;
  return uint8_t(n >> 24);
}

gfx::Image Noise(uint32_t side) {
  return test::MakeImage(side, side, [](int x, int y) {
    return test::Pack(Hash(x, y, 1), Hash(x, y, 2), Hash(x, y, 3), 255);
  });
}

// A bump map of one (du, dv) everywhere, or of noise when `noisy`.
gfx::Image BumpMap(int8_t du, int8_t dv, bool noisy = false) {
  const uint32_t side = 32;
  gfx::Image img{gfx::Format::V8U8, side, side, {std::vector<uint8_t>(side * side * 2)}};
  for (uint32_t i = 0; i < side * side; ++i) {
    const int x = int(i % side), y = int(i / side);
    img.levels[0][2 * i] = uint8_t(noisy ? int8_t(Hash(x, y, 4) - 128) : du);
    img.levels[0][2 * i + 1] = uint8_t(noisy ? int8_t(Hash(x, y, 5) - 128) : dv);
  }
  return img;
}

double MeanBrightness(const gfx::Image& img, int x0, int x1) {
  double sum = 0;
  int n = 0;
  for (uint32_t y = 0; y < img.height; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const Rgb p = PixelAt(img, uint32_t(x), y);
      sum += (p.r + p.g + p.b) / 3.0;
    }
  return sum / n;
}

int CountDiffering(const gfx::Image& a, const gfx::Image& b, int tol, int y0 = 0, int y1 = -1) {
  int n = 0;
  for (uint32_t y = uint32_t(y0); y < (y1 < 0 ? a.height : uint32_t(y1)); ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (!Near(PixelAt(a, x, y), PixelAt(b, x, y), tol)) ++n;
  return n;
}

// An object of the slide: a square of one colour on screen pixels 60..100 x 20..40.
class Square : public DS_ABObj {
 public:
  Square(gfx::Device& d, uint32_t colour) : d_(d), colour_(colour) {}
  void Render(DS_ABRender& services) override {
    // Probes draw with the light's own quads.
    auto& target = dynamic_cast<DS_2D_Light&>(services);
    PlacementQuad quad;
    DefaultPlacementQuad(quad);
    const float corners[4][2] = {{60, 40}, {60, 20}, {100, 40}, {100, 20}};
    for (int k = 0; k < 4; ++k) quad[5 * k] = corners[k][0], quad[5 * k + 1] = corners[k][1];
    DS_SimpleMesh<DX_V::TPC> square;
    SetQuadTPC(d_, square, colour_, quad);
    target.DrawColourQuad(square);
  }
  void DrawPlacement(DS_ABRender&, int) override {}
  void Update(float) override {}
  void OnScreenResize() override {}

 private:
  gfx::Device& d_;
  uint32_t colour_;
};

class DistortionLightTest : public rt::SceneTest {
 protected:
  // The light as a slide prepares it and the player activates it on a w x h screen.
  template <class Light>
  Light& Prepare(Light& light, int w = 160, int h = 120, bool stretched = true) {
    light.OnCreateDevice(Context());
    light.Resize(1, 1);
    light.SetStretch(stretched);
    light.Resize(w, h);
    light.OnResetDevice();
    return light;
  }
  // The slide's render step and final pass, on a cleared screen.
  static void Render(DS_2D_Light& light, const std::vector<CountedRef<DS_ABObj>>& objects = {}) {
    if (light.NeedsSceneCapture()) light.BeginSceneCapture();
    light.DrawBackground();
    light.DrawObjects(objects);
    light.DrawFinal();
  }
  gfx::Image FrameAt(DS_2D_Light& light, float time) {
    light.Update(time);
    Clear();
    Render(light);
    return Shot();
  }
  // Moves the light's clocks on to `time` in steps the clocks take whole.
  static void RunTo(DS_2D_Light& light, float from, float time) {
    for (float t = from; t < time;) {
      t = std::min(time, t + 0.1f);
      light.Update(t);
    }
  }
  void AddEffect(const char16_t* module, int32_t number) {
    ResRecord record;
    record.resourceId = number;
    record.library = module;
    record.data = rt::ReadAsset("modules/common_res.dll/RCDATA/63.fx");
    resources.GetRecords(LinkKey{module, number}) = {record};
  }
};

// ---- fake lake ----

class LakeTest : public DistortionLightTest {
 protected:
  void SetUp() override {
    DistortionLightTest::SetUp();
    AddPicture(1, Gradient());
    lake.picture = DS_ImageFileLink(1, rt::kModule);
  }
  FakeLake2D lake;
};

TEST_F(LakeTest, TheLakeMirrorsTheBandAboveItsHorizon) {
  struct Case {
    const char* what;
    uint32_t lakeHeight;
    int horizon;  // screen row of the horizon on the 120 rows
  } cases[] = {{"default: 37.5 %", 25, 75},
               {"half the picture", 0, 60},
               {"no lake", 100, 120},
               {"a lake height beyond the picture is no lake", 500, 120}};
  lake.tintOpacity.SetValue(0);
  Prepare(lake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lake.lakeHeight.SetValue(c.lakeHeight);
    lake.RebindPicture();
    const gfx::Image shot = FrameAt(lake, 0);
    for (int y = 2; y < 118; y += 3) {
      if (std::abs(y - c.horizon) < 2) continue;
      // Without a bump map the lake is the band above the horizon, upside down.
      const int row = y < c.horizon ? y : 2 * c.horizon - y;
      for (int x : {10, 80, 150})
        EXPECT_TRUE(Near(PixelAt(shot, x, y), {RedAt(x), GreenAt(row), 64}, 6)) << x << "," << y;
    }
  }
}

// A bump map of (1, 0) shifts the reflection by the matrix: along u at first, and, once the
// matrix has turned a quarter (0.5 x 9 radians per unit of the clock), up in v instead.
TEST_F(LakeTest, TheWobbleFollowsTheBumpMapAndTurnsWithTheLakesClock) {
  resources.GetBrushTexture(lake.bumpMapRef.guid) = d().CreateTextureFromImage(BumpMap(127, 0));
  lake.tintOpacity.SetValue(0);
  Prepare(lake);
  ASSERT_NE(lake.bumpMap, nullptr);
  const int shift = int(std::lround(0.04 * 255));
  const gfx::Image first = FrameAt(lake, 0);
  RunTo(lake, 0, float(std::numbers::pi / 9));
  const gfx::Image turned = FrameAt(lake, float(std::numbers::pi / 9));
  for (int y : {85, 100, 110}) {
    SCOPED_TRACE(y);
    const int row = 150 - y;
    EXPECT_TRUE(Near(PixelAt(first, 80, y), {RedAt(80) + shift, GreenAt(row), 64}, 5));
    EXPECT_TRUE(Near(PixelAt(turned, 80, y), {RedAt(80), GreenAt(row) - shift, 64}, 5));
  }
  // Above the horizon the picture stays still.
  EXPECT_EQ(CountDiffering(first, turned, 1, 0, 73), 0);
}

TEST_F(LakeTest, TheTintFadesTowardsTheHorizonAndThroughTheBandAboveIt) {
  AddPicture(2, test::MakeImage(160, 120, [](int, int) { return 0xFF808080u; }));
  lake.picture = DS_ImageFileLink(2, rt::kModule);
  lake.tintColour.value = 0xFF0000;  // blue: lights keep red in the low byte
  lake.tintFade.SetValue(50);
  lake.bandHeight.value = 10;  // picture pixels, here screen pixels
  Prepare(lake);
  // Opacity 1 at the bottom and 0.5 at the horizon (row 75), down to 0 ten rows above it. An
  // opacity beyond 1 is held at 1.
  for (uint32_t opacity : {125u, 100000u}) {
    SCOPED_TRACE(opacity);
    lake.tintOpacity.SetValue(opacity);
    lake.RebindPicture();
    const gfx::Image shot = FrameAt(lake, 0);
    auto tinted = [](float a) {
      const int grey = int(std::lround(128 * (1 - a)));
      return Rgb{grey, grey, int(std::lround(128 * (1 - a) + 255 * a))};
    };
    struct Probe {
      int y;
      float opacity;  // at the pixel's centre
    } probes[] = {{119, 0.5f + 0.5f * 44.5f / 45},
                  {97, 0.5f + 0.5f * 22.5f / 45},
                  {76, 0.5f + 0.5f * 1.5f / 45},
                  {70, 0.5f * 5.5f / 10},
                  {60, 0},
                  {20, 0}};
    for (const Probe& p : probes)
      EXPECT_TRUE(Near(PixelAt(shot, 40, p.y), tinted(p.opacity), 4)) << p.y;
  }
}

TEST_F(LakeTest, CreatedAgainWithoutSharedTexture2TheBumpMapStaysAsItWas) {
  resources.GetBrushTexture(lake.bumpMapRef.guid) = d().CreateTextureFromImage(BumpMap(127, 0));
  Prepare(lake);
  const gfx::TexturePtr before = lake.bumpMap;
  ASSERT_NE(before, nullptr);
  lake.OnCreateDevice(Context());
  EXPECT_EQ(lake.bumpMap, before);
}

// Regenerated from a height picture, the map is flat where the picture is and slopes where the
// grey fade calms it towards the bottom.
TEST_F(LakeTest, ARegeneratedBumpMapSlopesWithTheGreyFade) {
  const gfx::TexturePtr heights =
      test::MakeTexture(d(), 32, 32, [](int, int) { return 0xFFFF0000u; });
  EXPECT_EQ(MakeLakeBumpMap(d(), nullptr, 1, 25), nullptr);
  for (float fade : {0.0f, 1.0f}) {
    SCOPED_TRACE(fade);
    const gfx::TexturePtr map = MakeLakeBumpMap(d(), heights, fade, 25);
    ASSERT_NE(map, nullptr);
    const gfx::Image img = map->ReadLevel(0);
    ASSERT_EQ(img.format, gfx::Format::V8U8);
    const gfx::Texel mid = gfx::ReadTexel(img, 16, 16);
    EXPECT_NEAR(mid.r, 0.0f, 0.02f);
    if (fade == 0)
      EXPECT_NEAR(mid.g, 0.0f, 0.02f);
    else
      EXPECT_GT(mid.g, 0.05f);  // heights fall downwards: the slope points down
  }
}

// ---- underwater ----

class UnderwaterTest : public DistortionLightTest {
 protected:
  FakeUndervater water;
};

TEST(UnderwaterWaves, TheWaveMapHoldsACircleOfOffsetsAlongTheDiagonal) {
  struct Case {
    int row, column, u, v;
  } cases[] = {
      {0, 0, 64, 0}, {128, 0, 0, 64}, {0, 128, 0, 64}, {511, 511, 63, -1}, {256, 0, -64, 0}};
  for (const Case& c : cases) {
    int8_t u = 0, v = 0;
    FakeUndervater::RippleTexel(c.row, c.column, &u, &v);
    EXPECT_EQ(u, c.u) << c.row << "," << c.column;
    EXPECT_EQ(v, c.v) << c.row << "," << c.column;
  }
}

// The captured slide shows upright, over the picture's fitted rectangle or the whole screen,
// shifted by the waves by well under a pixel here (half a percent at most) and zoomed in by the
// quad's inset of 1 % on each side.
TEST_F(UnderwaterTest, TheSlideShowsUprightFittedOrStretchedWithTheSetting) {
  AddPicture(1, Gradient());
  water.picture = DS_ImageFileLink(1, rt::kModule);
  struct Case {
    const char* what;
    bool stretched;
    int x0, width;  // where the picture lies on the 160 x 90 screen
  } cases[] = {{"fitted", false, 20, 120}, {"stretched", true, 0, 160}};
  Resize(160, 90);
  Prepare(water, 160, 90, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    water.SetStretch(c.stretched);
    const gfx::Image shot = FrameAt(water, 0.5f);
    for (int y = 5; y < 90; y += 20)
      for (int x = 2; x < 160; x += 12) {
        if (x < c.x0 || x >= c.x0 + c.width) {
          EXPECT_TRUE(Near(PixelAt(shot, x, y), kBlack, 0)) << x << "," << y;
          continue;
        }
        const float u = 0.01f + 0.98f * (float(x - c.x0) + 0.5f) / float(c.width);
        const float v = 0.01f + 0.98f * (float(y) + 0.5f) / 90.0f;
        const Rgb want{int(u * 255), int(v * 255), 64};
        EXPECT_TRUE(Near(PixelAt(shot, x, y), want, 5)) << x << "," << y;
      }
  }
}

TEST_F(UnderwaterTest, TheWavesMoveThePictureButKeepItsAverageColour) {
  AddPicture(1, Stripes(160, 120, 4));
  water.picture = DS_ImageFileLink(1, rt::kModule);
  Prepare(water);
  const gfx::Image first = FrameAt(water, 0);
  RunTo(water, 0, 1.0f);  // a quarter of the waves' repeat
  const gfx::Image later = FrameAt(water, 1.0f);
  EXPECT_GT(CountDiffering(first, later, 40), 500);
  for (const gfx::Image* shot : {&first, &later})
    EXPECT_NEAR(MeanBrightness(*shot, 0, 160), 127.5, 3);
}

// ---- flame ----

class FlameTest : public DistortionLightTest {
 protected:
  void SetUp() override {
    DistortionLightTest::SetUp();
    AddPicture(1, test::MakeImage(16, 12, [](int, int) { return 0xFF000000u; }));
    // Opaque flames in stripes, so the noise's shifts show as changes of colour.
    AddPicture(7, test::MakeImage(
                      64, 64, [](int x, int) { return (x / 4) % 2 ? 0xFFFF8000u : 0xFFFFFF00u; }));
    AddPicture(8, Noise(32));
    AddPicture(62, test::MakeImage(1, 1, [](int, int) { return 0; }));
    AddEffect(rt::kModule, 63);
    flame.picture = DS_ImageFileLink(1, rt::kModule);
    flame.flameTexture = DS_ImageFileLink(7, rt::kModule);
    flame.noiseTexture = DS_ImageFileLink(8, rt::kModule);
    flame.heatHaze.hazeEffect = DS_HLSLEffectFile(63, rt::kModule);
  }
  DS_FlameLight flame;
};

TEST_F(FlameTest, FlamesBurnFromTheirBaseAndFlicker) {
  struct Case {
    const char* what;
    int32_t flameOn;
    uint32_t flameBase;
    int top;  // first screen row of the flame quad, if any
  } cases[] = {{"from the bottom edge", 1, 0, 42},
               {"lowered by 10 % of the picture", 1, 20, 54},
               {"switched off", 0, 0, 120}};
  flame.hazeOn.value = 0;
  Prepare(flame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flame.flameOn.value = c.flameOn;
    flame.flameBase.value = c.flameBase;
    flame.RebindPicture();
    const gfx::Image first = FrameAt(flame, 0);
    RunTo(flame, 0, 1.0f);
    const gfx::Image later = FrameAt(flame, 1.0f);
    // Nothing above the quad; inside it, flames everywhere, moving between the two frames.
    EXPECT_EQ(CountDiffering(first, later, 0, 0, c.top), 0);
    for (int y = 0; y < c.top - 1; y += 4) EXPECT_TRUE(Near(PixelAt(first, 80, y), kBlack, 0)) << y;
    for (int y = c.top + 2; y < 120; y += 4) EXPECT_GT(PixelAt(first, 80, y).r, 200) << y;
    if (c.top < 120) {
      EXPECT_GT(CountDiffering(first, later, 40, c.top, 120), 200);
    }
    flame.flameSpeed.elapsed = flame.flameSpeed.lastTime = 0;
  }
}

// Only the part of the quad where the flame picture can show is drawn, with the coordinates the
// whole quad has there: a block in the middle of the picture lands in the middle of the quad.
TEST_F(FlameTest, OnlyThePartOfTheQuadAFlameCanReachIsDrawnInItsPlace) {
  AddPicture(7, test::MakeImage(64, 64, [](int x, int y) {
               return x >= 24 && x < 40 && y >= 24 && y < 40 ? 0xFFFF8000u : 0x00FF8000u;
             }));
  AddPicture(8, test::MakeImage(4, 4, [](int, int) { return 0xFF808080u; }));  // no shifts
  flame.hazeOn.value = 0;
  Prepare(flame);
  const auto& r = flame.flameReach;
  EXPECT_LT(r.u1 - r.u0, 0.4f);
  EXPECT_LT(r.v1 - r.v0, 0.4f);
  // The quad spans rows 42..120 with v 0..0.95: the block covers x 60..100, y 72.8..93.3.
  const gfx::Image shot = FrameAt(flame, 0);
  for (auto [x, y] : {std::pair{80, 83}, {62, 75}, {98, 91}})
    EXPECT_TRUE(Near(PixelAt(shot, x, y), {255, 128, 0}, 2)) << x << "," << y;
  for (auto [x, y] : {std::pair{56, 83}, {104, 83}, {80, 70}, {80, 96}})
    EXPECT_TRUE(Near(PixelAt(shot, x, y), kBlack, 0)) << x << "," << y;
}

TEST_F(FlameTest, TheHazeShimmersOverTheFittedPictureAndWhatIsDrawnOnIt) {
  AddPicture(2, Stripes(64, 48, 2));
  AddPicture(62, BumpMap(0, 0, /*noisy=*/true));
  flame.picture = DS_ImageFileLink(2, rt::kModule);
  flame.flameOn.value = 0;
  flame.heatHaze.hazeStrength.SetValue(400);  // 0.04 of the picture at most
  Resize(160, 90);
  Prepare(flame, 160, 90, false);
  ASSERT_TRUE(flame.NeedsSceneCapture());
  std::vector<CountedRef<DS_ABObj>> objects;
  objects.emplace_back(new Square(d(), 0xFFFF0000u));
  auto frame = [&](float t) {
    flame.Update(t);
    Clear();
    Render(flame, objects);
    return Shot();
  };
  const gfx::Image first = frame(0);
  RunTo(flame, 0, 2.0f);
  const gfx::Image later = frame(2.0f);
  EXPECT_GT(CountDiffering(first, later, 40), 300);
  for (const gfx::Image* shot : {&first, &later}) {
    // Inside the picture's rectangle (x 20..140) the stripes keep their mean; the bars stay black.
    EXPECT_NEAR(MeanBrightness(*shot, 24, 136), 127.5, 12);
    EXPECT_EQ(MeanBrightness(*shot, 0, 20), 0);
    EXPECT_EQ(MeanBrightness(*shot, 141, 160), 0);
    EXPECT_TRUE(Near(PixelAt(*shot, 80, 30), {255, 0, 0}, 0));  // the object, through the haze
  }
}

TEST_F(FlameTest, TheHazeSwitchAsksForACaptureAndAMissingEffectTurnsItOff) {
  struct Case {
    const char* what;
    int32_t hazeOn;
    bool effect;
    bool capture;
    int32_t hazeAfter;
  } cases[] = {{"on", 1, true, true, 1},
               {"off", 0, true, false, 0},
               {"any other non-zero value is on", 2, true, true, 2},
               {"no effect to draw it with", 1, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FlameLight light;
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.hazeOn.value = c.hazeOn;
    light.heatHaze.hazeEffect = DS_HLSLEffectFile(c.effect ? 63 : 999, rt::kModule);
    Prepare(light);
    EXPECT_EQ(light.NeedsSceneCapture(), c.capture);
    EXPECT_EQ(light.hazeOn.value, c.hazeAfter);
    // The picture is black: whatever the haze does, the frame above the flames stays black.
    const gfx::Image shot = FrameAt(light, 0.5f);
    EXPECT_TRUE(Near(PixelAt(shot, 80, 20), kBlack, 0));
    EXPECT_GT(PixelAt(shot, 80, 100).r, 200);
  }
}

// ---- what the three lights share ----

struct LightCase {
  const char* what;
  std::function<std::unique_ptr<DS_2D_Light>()> make;
};

const LightCase kLights[] = {
    {"fake lake", [] { return std::make_unique<FakeLake2D>(); }},
    {"underwater", [] { return std::make_unique<FakeUndervater>(); }},
    {"flame", [] { return std::make_unique<DS_FlameLight>(); }},
};

// Every light with nothing of its own: its pictures and the haze effect come from the module's
// numbers (here stand-ins of the test).
class SharedLightTest : public DistortionLightTest {
 protected:
  void SetUp() override {
    DistortionLightTest::SetUp();
    AddPicture(5, Gradient());
    AddPicture(7, test::MakeImage(
                      64, 64, [](int x, int) { return (x / 4) % 2 ? 0xFFFF8000u : 0xFFFFFF00u; }));
    AddPicture(8, Noise(32));
    AddPicture(62, BumpMap(0, 0, /*noisy=*/true));
    AddEffect(kCommon, 63);
  }
};

TEST_F(SharedLightTest, WithAllDefaultsTheModulesItemsPlay) {
  for (const LightCase& c : kLights) {
    SCOPED_TRACE(c.what);
    auto light = c.make();
    Prepare(*light);
    const gfx::Image shot = FrameAt(*light, 0.5f);
    // The default picture shows at the top, where none of the lights changes it.
    EXPECT_TRUE(Near(PixelAt(shot, 80, 10), {RedAt(80), GreenAt(10), 64}, 8));
  }
  DS_FlameLight flame;
  Prepare(flame);
  EXPECT_TRUE(flame.NeedsSceneCapture());  // the haze effect was found
}

TEST_F(SharedLightTest, ADeviceResetGivesBackTheSameFrame) {
  // Fine stripes in blue, so that a distortion lost with the reset shows.
  AddPicture(5, test::MakeImage(160, 120, [](int x, int y) {
               return test::Pack(RedAt(x), GreenAt(y), (x / 2) % 2 ? 255 : 0, 255);
             }));
  for (const LightCase& c : kLights) {
    SCOPED_TRACE(c.what);
    auto light = c.make();
    Prepare(*light);
    RunTo(*light, 0, 0.5f);
    const gfx::Image before = FrameAt(*light, 0.5f);
    light->OnLostDevice();
    Resize(160, 120);  // the device reset: every state back to its default
    light->OnResetDevice();
    Clear();
    Render(*light);
    EXPECT_EQ(CountDiffering(before, Shot(), 2), 0);
  }
}

TEST_F(SharedLightTest, ObjectsOfTheSlideShowThroughTheLight) {
  std::vector<CountedRef<DS_ABObj>> objects;
  objects.emplace_back(new Square(d(), 0xFF0000FFu));
  for (const LightCase& c : kLights) {
    SCOPED_TRACE(c.what);
    auto light = c.make();
    Prepare(*light);
    light->Update(0.5f);
    Clear();
    Render(*light, objects);
    const gfx::Image shot = Shot();
    EXPECT_TRUE(Near(PixelAt(shot, 80, 30), {0, 0, 255}, 2));
    EXPECT_TRUE(Near(PixelAt(shot, 40, 30), {RedAt(40), GreenAt(30), 64}, 8));
  }
}

TEST_F(SharedLightTest, AMissingPictureOrAnEmptyScreenPlaysWithoutACrash) {
  for (const LightCase& c : kLights) {
    SCOPED_TRACE(c.what);
    auto light = c.make();
    light->picture = DS_ImageFileLink(404, rt::kModule);
    Prepare(*light);
    const gfx::Image shot = FrameAt(*light, 0.5f);
    // Nothing of a picture: the upper part, which no light adds to, stays black.
    for (int y = 0; y < 36; y += 5) EXPECT_TRUE(Near(PixelAt(shot, 80, y), kBlack, 0)) << y;
    light->Resize(0, 0);
    light->SetStretch(false);
    FrameAt(*light, 1.0f);
  }
}

}  // namespace
