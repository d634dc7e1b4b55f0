// The plain 2D light: the picture fitted with margin bars or stretched, the view record, its
// quads, and the copies of the scene that objects read as a slide runs it.
#include <vector>

#include "lights/light_2d.h"
#include "render/abobj.h"
#include "render/mesh.h"
#include "render_test_util.h"

namespace {

using test::Near;
using test::PixelAt;
using Rgb = test::Rgba;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
const Rgb kBlack{0, 0, 0};

// A 4:3 picture in four colours: red and green on top, blue and white below.
gfx::Image Quadrants() {
  return test::MakeImage(64, 48, [](int x, int y) {
    return y < 24 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
  });
}

struct Rect {
  float x0, y0, x1, y1;
};

// Left, top, right and bottom of a pre-transformed quad written in placement-quad corner order.
Rect BarRect(const DS_SimpleMesh<DX_V::TPC>& bar) {
  const auto* v = reinterpret_cast<const DX_V::TPC*>(bar.vertexBuffer->Data());
  return {v[1].x, v[1].y, v[2].x, v[2].y};
}

class LightTest : public rt::SceneTest {
 protected:
  // A slide's light as the slide prepares and activates it on a w x h screen.
  std::unique_ptr<DS_2D_Light> MakeLight(int picture, int w, int h, bool stretched = false) {
    auto light = std::make_unique<DS_2D_Light>();
    light->picture = DS_ImageFileLink(picture, rt::kModule);
    light->OnCreateDevice(Context());
    light->Resize(1, 1);
    light->SetStretch(stretched);
    light->Resize(w, h);
    light->OnResetDevice();
    return light;
  }
  // The slide's render step: capture if the light composites, background, objects, bars.
  void RenderSlide(DS_2D_Light& light, const std::vector<CountedRef<DS_ABObj>>& objects) {
    if (light.NeedsSceneCapture()) light.BeginSceneCapture();
    light.DrawBackground();
    light.DrawObjects(objects);
    light.DrawFinal();
  }
};

TEST_F(LightTest, FittedPictureOf1600x1200On1920x1080HasBarsAtTheExactColumns) {
  Resize(1920, 1080);
  AddPicture(1, Quadrants());
  pictures.images[1].width = 1600;
  pictures.images[1].height = 1200;
  auto light = MakeLight(1, 1920, 1080);

  struct Case {
    const char* bar;
    Rect want;
  } cases[] = {{"left", {0, 0, 241, 1080}},
               {"right", {1680, 0, 1921, 1080}},
               {"top", {0, 0, 1440, 0}},
               {"bottom", {0, 1080, 1440, 1080}}};
  for (int i = 0; i < 4; ++i) {
    const Rect r = BarRect(light->MarginBar(i));
    EXPECT_FLOAT_EQ(r.x0, cases[i].want.x0) << cases[i].bar;
    EXPECT_FLOAT_EQ(r.y0, cases[i].want.y0) << cases[i].bar;
    EXPECT_FLOAT_EQ(r.x1, cases[i].want.x1) << cases[i].bar;
    EXPECT_FLOAT_EQ(r.y1, cases[i].want.y1) << cases[i].bar;
  }
  // Objects are placed in the 1600 x 1200 picture shown at x 240..1680.
  const DS_ViewRecord& view = scene.view;
  EXPECT_EQ(view.referenceWidth, 1600);
  EXPECT_EQ(view.referenceHeight, 1200);
  EXPECT_FLOAT_EQ(view.backgroundQuad[5], 240);
  EXPECT_FLOAT_EQ(view.backgroundQuad[15], 1680);
  EXPECT_FLOAT_EQ(view.backgroundQuad[11], 1080);
  EXPECT_FLOAT_EQ(view.pixelScaleX, 1);
}

// The same layout at 1/12 scale, drawn: 160 x 90 with the picture at x 20..140.
TEST_F(LightTest, FittedPictureDrawsBetweenBlackBars) {
  Resize(160, 90);
  AddPicture(1, Quadrants());
  auto light = MakeLight(1, 160, 90);
  RenderSlide(*light, {});
  const gfx::Image shot = Shot();
  for (int y = 0; y < 90; ++y) {
    // The left bar reaches one column into the picture: column 20 is black, 21 the picture's.
    EXPECT_TRUE(Near(PixelAt(shot, 0, y), kBlack)) << y;
    EXPECT_TRUE(Near(PixelAt(shot, 20, y), kBlack)) << y;
    EXPECT_TRUE(Near(PixelAt(shot, 140, y), kBlack)) << y;
    EXPECT_TRUE(Near(PixelAt(shot, 159, y), kBlack)) << y;
    // Rows 44 and 45 straddle the seam between the quadrants, where filtering blends them.
    if (y == 44 || y == 45) continue;
    EXPECT_TRUE(Near(PixelAt(shot, 21, y), y < 45 ? test::Unpack(kRed) : test::Unpack(kBlue), 8))
        << y;
    EXPECT_TRUE(
        Near(PixelAt(shot, 139, y), y < 45 ? test::Unpack(kGreen) : test::Unpack(kWhite), 8))
        << y;
  }
}

TEST_F(LightTest, StretchedPictureFillsTheScreenAndTheViewRecordStaysFitted) {
  Resize(160, 90);
  AddPicture(1, Quadrants());
  auto light = MakeLight(1, 160, 90, /*stretched=*/true);
  RenderSlide(*light, {});
  const gfx::Image shot = Shot();
  const struct {
    int x, y;
    uint32_t colour;
  } points[] = {{0, 0, kRed},   {159, 0, kGreen}, {0, 89, kBlue},  {159, 89, kWhite},
                {70, 40, kRed}, {90, 40, kGreen}, {70, 50, kBlue}, {90, 50, kWhite}};
  for (const auto& p : points)
    EXPECT_TRUE(Near(PixelAt(shot, p.x, p.y), test::Unpack(p.colour), 8)) << p.x << "," << p.y;
  EXPECT_FLOAT_EQ(scene.view.backgroundQuad[5], 20);
  EXPECT_FLOAT_EQ(scene.view.backgroundQuad[15], 140);

  // Back to fitted: the bars come back.
  light->SetStretch(false);
  Clear();
  RenderSlide(*light, {});
  EXPECT_TRUE(Near(PixelAt(Shot(), 10, 40), kBlack));
}

// A picture shown at its own size lands texel for pixel, exactly, stretched or between bars; at
// any other size it is filtered, so a pixel between two texels blends them.
TEST_F(LightTest, APictureAtItsOwnSizeIsExactAndAtAnyOtherSizeFiltered) {
  // Neighbouring texels differ in every channel.
  const auto texel = [](int x, int y) {
    return 0xFF000000u | uint32_t(x * 37 % 256) << 16 | uint32_t(y * 53 % 256) << 8 |
           uint32_t((x + y) * 29 % 256);
  };
  const struct {
    uint32_t w, h;
    bool stretched;
    int left, scale;
  } cases[] = {{64, 48, true, 0, 1}, {80, 48, false, 8, 1}, {128, 96, true, 0, 2}};
  int picture = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Resize(c.w, c.h);
    AddPicture(++picture, test::MakeImage(64, 48, texel));
    auto light = MakeLight(picture, int(c.w), int(c.h), c.stretched);
    gfx::Device& d = Context().device;
    const uint32_t filter = d.GetSamplerState(0, gfx::SamplerState::MinFilter);
    Clear();
    RenderSlide(*light, {});
    EXPECT_EQ(d.GetSamplerState(0, gfx::SamplerState::MinFilter), filter);
    const gfx::Image shot = Shot();
    if (c.scale == 1) {
      // Column 0 of the picture is under the left bar's edge when there is one.
      for (int y = 0; y < 48; ++y)
        for (int x = 1; x < 64; ++x)
          ASSERT_TRUE(Near(PixelAt(shot, c.left + x, y), test::Unpack(texel(x, y)), 0))
              << x << "," << y;
    } else {
      // Pixel 2x + 1 samples a quarter of the way from texel x to texel x + 1 (red depends on
      // x alone).
      for (int x = 4; x < 60; x += 7) {
        const int a = test::Unpack(texel(x, 0)).r, b = test::Unpack(texel(x + 1, 0)).r;
        EXPECT_NEAR(PixelAt(shot, 2 * x + 1, 41).r, (3 * a + b) / 4, 2) << x;
      }
    }
  }
}

TEST_F(LightTest, ANewPictureIsLaidOutAgain) {
  Resize(160, 90);
  AddPicture(1, Quadrants());
  AddPicture(2, test::MakeImage(32, 18, [](int, int) { return kBlue; }));  // 16:9, no bars
  auto light = MakeLight(1, 160, 90);
  light->picture.Set({rt::kModule, 2});
  light->picture.Notify(nullptr);
  RenderSlide(*light, {});
  EXPECT_TRUE(Near(PixelAt(Shot(), 2, 45), test::Unpack(kBlue)));
  EXPECT_EQ(scene.view.referenceWidth, 32);
}

TEST_F(LightTest, AMissingPictureLeavesTheScreenBlack) {
  Resize(160, 90);
  auto light = MakeLight(99, 160, 90);
  EXPECT_EQ(light->PictureWidth(), 0u);
  RenderSlide(*light, {});
  const gfx::Image shot = Shot();
  for (int x : {0, 80, 159}) EXPECT_TRUE(Near(PixelAt(shot, x, 45), kBlack)) << x;
}

// The slide show's fade and the desktop icon overlay, blended over the picture.
TEST_F(LightTest, ColourAndTexturedQuadsBlendByTheirAlpha) {
  Resize(160, 90);
  AddPicture(2, test::MakeImage(16, 9, [](int, int) { return kWhite; }));
  auto light = MakeLight(2, 160, 90);
  PlacementQuad full;
  MakeFullScreenQuad(d(), full);

  DS_SimpleMesh<DX_V::TPC> fade;
  SetQuadTPC(d(), fade, 0, full);
  SetCornerAlpha(fade, 0.5f, 0.5f, 0.5f, 0.5f);
  RenderSlide(*light, {});
  light->DrawColourQuad(fade);
  EXPECT_TRUE(Near(PixelAt(Shot(), 80, 45), {128, 128, 128}, 3));

  // Overlay texels: opaque red on the left half, transparent on the right; vertex alpha 0.25 x 128.
  DS_TexturedQuad overlay;
  SetQuadTPCT(d(), overlay,
              d().CreateTextureFromImage(
                  test::MakeImage(2, 1, [](int x, int) { return x == 0 ? kRed : 0x00000000u; })),
              full);
  SetQuadAlpha(overlay, 2.0f);  // 256 keeps only the low byte: 0, invisible
  Clear();
  RenderSlide(*light, {});
  light->DrawTexturedQuad(overlay);
  EXPECT_TRUE(Near(PixelAt(Shot(), 10, 45), {255, 255, 255}));
  SetQuadAlpha(overlay, 1.0f);  // 128: half
  Clear();
  RenderSlide(*light, {});
  light->DrawTexturedQuad(overlay);
  const gfx::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 10, 45), {255, 127, 127}, 3));
  EXPECT_TRUE(Near(PixelAt(shot, 150, 45), {255, 255, 255}, 3));
}

// ---- copies of the scene ----

// Draws the scene texture it is given over the whole screen, then a square of its own colour,
// and records what it got and where it drew.
class CopyProbe : public DS_ABObj {
 public:
  CopyProbe(gfx::Device& d, bool needsCopy, uint32_t colour, float x)
      : d_(d), needsCopy_(needsCopy), colour_(colour), x_(x) {}
  void Render(DS_ABRender& services) override {
    // Probes draw with the light's own quads.
    auto& target = dynamic_cast<DS_2D_Light&>(services);
    got = *target.SceneTexture();
    if (got) gotTexels = got->ReadLevel(0);
    intoBackBuffer = d_.GetRenderTarget(0) == d_.GetBackBuffer();
    PlacementQuad quad;
    if (needsCopy_) {
      MakeFullScreenQuad(d_, quad);
      DS_TexturedQuad copy;
      SetQuadTPCT(d_, copy, got, quad);
      target.DrawTexturedQuad(copy);
    }
    DefaultPlacementQuad(quad);
    const float corners[4][2] = {{x_, 70}, {x_, 50}, {x_ + 20, 70}, {x_ + 20, 50}};
    for (int k = 0; k < 4; ++k) quad[5 * k] = corners[k][0], quad[5 * k + 1] = corners[k][1];
    DS_SimpleMesh<DX_V::TPC> square;
    SetQuadTPC(d_, square, colour_, quad);
    target.DrawColourQuad(square);
  }
  void DrawPlacement(DS_ABRender&, int) override {}
  void Update(float) override {}
  void OnScreenResize() override {}
  bool NeedsSceneCopy() override { return needsCopy_; }
  UvRect SceneReadRect() const override { return read; }

  UvRect read;  // the whole picture unless a test narrows it
  gfx::TexturePtr got;
  gfx::Image gotTexels;  // as the object found them
  bool intoBackBuffer = false;

 private:
  gfx::Device& d_;
  bool needsCopy_;
  uint32_t colour_;
  float x_;
};

class SceneCopyTest : public LightTest {
 protected:
  void SetUp() override {
    LightTest::SetUp();
    AddPicture(3, test::MakeImage(16, 12, [](int, int) { return 0xFF808080; }));
    light = MakeLight(3, 160, 120);
  }
  CopyProbe* Add(bool needsCopy, uint32_t colour, float x) {
    auto* probe = new CopyProbe(d(), needsCopy, colour, x);
    objects.emplace_back(probe);
    return probe;
  }
  std::unique_ptr<DS_2D_Light> light;
  std::vector<CountedRef<DS_ABObj>> objects;
};

TEST_F(SceneCopyTest, WithoutCopiesEverythingDrawsIntoTheBackBufferOverThePicture) {
  CopyProbe* a = Add(false, kRed, 10);
  CopyProbe* b = Add(false, kBlue, 60);
  RenderSlide(*light, objects);
  for (CopyProbe* p : {a, b}) {
    EXPECT_EQ(p->got, light->PictureQuad().image.texture);
    EXPECT_TRUE(p->intoBackBuffer);
  }
  EXPECT_FALSE(light->HasCaptureTargets()) << "no capture targets are made";
  const gfx::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 20, 60), test::Unpack(kRed)));
  EXPECT_TRUE(Near(PixelAt(shot, 70, 60), test::Unpack(kBlue)));
  EXPECT_TRUE(Near(PixelAt(shot, 120, 60), {128, 128, 128}));
}

// Objects are drawn from the back; each one needing a copy reads what was drawn before it, and
// everything draws on screen.
TEST_F(SceneCopyTest, EachObjectNeedingACopyReadsTheSceneDrawnBeforeIt) {
  CopyProbe* first = Add(true, kBlue, 60);
  CopyProbe* between = Add(false, kGreen, 110);
  CopyProbe* last = Add(true, kRed, 10);
  RenderSlide(*light, objects);
  for (CopyProbe* p : {first, between, last}) EXPECT_TRUE(p->intoBackBuffer);
  EXPECT_EQ(between->got, light->PictureQuad().image.texture);
  EXPECT_TRUE(Near(PixelAt(last->gotTexels, 20, 60), {128, 128, 128}));
  EXPECT_TRUE(Near(PixelAt(last->gotTexels, 120, 60), {128, 128, 128}));
  EXPECT_TRUE(Near(PixelAt(first->gotTexels, 20, 60), test::Unpack(kRed)));
  EXPECT_TRUE(Near(PixelAt(first->gotTexels, 120, 60), test::Unpack(kGreen)));
  EXPECT_TRUE(Near(PixelAt(first->gotTexels, 70, 60), {128, 128, 128}));
  const gfx::Image shot = Shot();
  EXPECT_TRUE(Near(PixelAt(shot, 20, 60), test::Unpack(kRed)));
  EXPECT_TRUE(Near(PixelAt(shot, 120, 60), test::Unpack(kGreen)));
  EXPECT_TRUE(Near(PixelAt(shot, 70, 60), test::Unpack(kBlue)));
  EXPECT_TRUE(Near(PixelAt(shot, 80, 100), {128, 128, 128}));
}

// Only the part an object reads is copied (with a pixel for filtering around it), texel for
// pixel, also when the picture is fitted between bars.
TEST_F(SceneCopyTest, OnlyTheRectangleReadIsCopiedTexelForPixel) {
  Resize(160, 90);
  AddPicture(4, test::MakeImage(64, 48, [](int x, int y) {
    return 0xFF000000u | uint32_t(3 * x) << 16 | uint32_t(5 * y) << 8;
  }));
  light = MakeLight(4, 160, 90);  // the picture at x 20..140, 120 x 90
  RenderSlide(*light, {});
  const gfx::Image scene = Shot();
  CopyProbe* probe = Add(true, 0x00000000, 0);
  probe->read = {0.25f, 0.5f, 0.5f, 0.75f};  // picture pixels 30..60 x 45..68 -> screen 50..80
  d().ResetStats();
  RenderSlide(*light, objects);
  EXPECT_EQ(d().Stats().copies, 1u);
  const gfx::Image& copy = probe->gotTexels;
  ASSERT_EQ(copy.width, 120u);
  ASSERT_EQ(copy.height, 90u);
  int checked = 0;
  for (int y = 44; y <= 68; ++y)
    for (int x = 29; x <= 60; ++x, ++checked)
      ASSERT_TRUE(Near(PixelAt(copy, x, y), PixelAt(scene, x + 20, y), 0)) << x << "," << y;
  EXPECT_EQ(checked, 25 * 32);
}

}  // namespace
