// Screen effects while playing: the parameters the waves (and the light and copy effects) hand
// their effect each frame, the waves' effect file, the brushes of the built-in scene, and the
// waves drawn headless inside a brush through a slide.
#include "effects/waves.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "effects/fx_constructor.h"
#include "effects/light_effects.h"
#include "lights/light_2d.h"
#include "platform/effect/effect.h"
#include "platform/image/dds.h"
#include "render_test_util.h"
#include "slides/slide_show.h"

namespace {

using test::Near;
using test::PixelAt;

// An effect that writes the parameters it receives as colours, in three columns of the picture:
// the direction of travel and the displacement's x; the displacement's y, amplitude and
// frequency; time, and the light effects' values.
std::string ProbeText() {
  const std::string pass =
      R"({"pixelShader": "vec4 probe() {)"
      R"( float u = iT0.x;)"
      R"( if (u < 1.0 / 3.0) return vec4(direction * 0.5 + 0.5, direction_n.x * 0.5 + 0.5, 1.0);)"
      R"( if (u < 2.0 / 3.0))"
      R"(   return vec4(direction_n.y * 0.5 + 0.5, amplitude * 10.0, frequency / 50.0, 1.0);)"
      R"( return vec4(time / 8.0, multiplier * 2.0, (offset[0] + offset[1]) / 2.0, 1.0); })"
      R"( void ps_main() { oC0 = probe(); }"})";
  return R"({"format": "sceneporter-effect", "version": 1,
    "parameters": [{"name": "direction", "type": "float2"}, {"name": "direction_n", "type": "float2"},
                   {"name": "frequency", "type": "float"}, {"name": "amplitude", "type": "float"},
                   {"name": "time", "type": "float"}, {"name": "multiplier", "type": "float"},
                   {"name": "offset", "type": "float", "count": 2}],
    "techniques": [{"name": "Main", "passes": [)" +
         pass + R"(]}, {"name": "MainFX", "passes": [)" + pass + "]}]}";
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

test::Rgba Encode(double r, double g, double b) {
  auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {byte(r), byte(g), byte(b)};
}

// Run under both device profiles: what the effects draw must not depend on which copies and
// techniques the profile makes them take.
class ScreenEffectTest : public rt::SceneTest, public testing::WithParamInterface<gfx::Profile> {
 protected:
  std::optional<gfx::Profile> ForcedProfile() const override { return GetParam(); }
  void SetUp() override {
    SceneTest::SetUp();
    // Red follows x and green follows y, so a vertical move shows in green only.
    pictures.images[1] = {test::MakeImage(160, 120, [](int x, int y) {
      return 0xFF000000u | uint32_t(x + 48) << 16 | uint32_t(2 * y) << 8;
    })};
  }
  // Registers effect text as resource `number` of the test module and links to it.
  DS_HLSLEffectFile AddEffect(int32_t number, const std::vector<uint8_t>& bytes) {
    ResRecord record;
    record.resourceId = number;
    record.library = rt::kModule;
    record.data = bytes;
    resources.GetRecords(LinkKey{rt::kModule, number}) = {record};
    return DS_HLSLEffectFile(number, rt::kModule);
  }
  // A plain light over picture 1, laid out on the whole 160 x 120 screen.
  void PrepareLight(DS_2D_Light& light) {
    light.picture = DS_ImageFileLink(1, rt::kModule);
    light.OnCreateDevice(Context());
    light.Resize(160, 120);
    light.OnResetDevice();
  }
  // Gives the slide (its effects added) a plain light over picture 1 and lays it out on the
  // whole 160 x 120 screen.
  void PrepareSlide(DS_SlideContainer& slide) {
    slide.light = CountedRef<DS_2D_Light>(new DS_2D_Light);
    slide.light->picture = DS_ImageFileLink(1, rt::kModule);
    slide.Prepare(Context());
    slide.Resize(160, 120);
    slide.OnResetDevice();
  }
  // Draws a frame of the slide and answers it.
  gfx::Image Frame(DS_SlideContainer& slide) {
    Clear();
    slide.Render();
    slide.DrawFinal();
    return Shot();
  }
  std::unique_ptr<DS_BrushObj> MakeBrush(DS_FX_Constructor& c) {
    DS_ABObj* object = c.CreateRenderObject(Context());
    EXPECT_NE(dynamic_cast<DS_BrushObj*>(object), nullptr);
    return std::unique_ptr<DS_BrushObj>(static_cast<DS_BrushObj*>(object));
  }
  // Frames at 60 per second from 0 up to `seconds`.
  static void Run(DS_ABObj& object, float seconds) {
    for (int k = 1; k <= int(std::lround(seconds * 60)); ++k) object.Update(float(k) / 60.0f);
  }
};

TEST_P(ScreenEffectTest, WavesHandTheirEffectScaledValuesDirectionsAndClockEachFrame) {
  struct Case {
    uint32_t angle;
    int32_t flip, useScene;
    uint32_t amplitude, wavelength, speed;
    float seconds;
    double travel[2], moved[2], amplitudeScaled, frequency, time;
  } cases[] = {
      // The built-in scene's strong wave: across the picture, moving it vertically.
      {0, 0, 1, 100, 50, 10, 5.0f, {-1, 0}, {0, 1}, 0.025, 1 / 0.026, 4.0},
      {90, 0, 0, 20, 100, 15, 2.0f, {0, 1}, {1, 0}, 0.005, 1 / 0.051, 2.4},
      {45,
       1,
       0,
       300,
       150,
       25,
       1.0f,
       {-M_SQRT1_2, M_SQRT1_2},
       {-M_SQRT1_2, M_SQRT1_2},
       0.075,
       1 / 0.076,
       2.0},
  };
  const DS_HLSLEffectFile probe = AddEffect(900, Bytes(ProbeText()));
  DS_2D_Light light;
  PrepareLight(light);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flip " << c.flip);
    DS_WavesFX waves;
    waves.effectLink = probe;
    // Read values are stored without notification; the render object's copy takes them up.
    waves.angle.value = c.angle;
    waves.flip.value = c.flip;
    waves.useScene.value = c.useScene;
    waves.amplitude.SetValue(c.amplitude);
    waves.wavelength.SetValue(c.wavelength);
    waves.speed.SetValue(c.speed);
    auto brush = MakeBrush(waves);
    ASSERT_NE(brush->effect->effect, nullptr);
    EXPECT_EQ(brush->owner, brush->effect.get());
    EXPECT_EQ(brush->NeedsSceneCopy(), c.useScene != 0);
    Run(*brush, c.seconds);
    Clear();
    brush->Render(light);
    EXPECT_EQ(brush->effect->effect->CurrentTechnique(), c.useScene ? "MainFX" : "Main");
    const gfx::Image shot = Shot();
    EXPECT_TRUE(
        Near(PixelAt(shot, 26, 60),
             Encode(c.travel[0] * 0.5 + 0.5, c.travel[1] * 0.5 + 0.5, c.moved[0] * 0.5 + 0.5), 2));
    EXPECT_TRUE(Near(PixelAt(shot, 80, 60),
                     Encode(c.moved[1] * 0.5 + 0.5, c.amplitudeScaled * 10, c.frequency / 50), 2));
    EXPECT_TRUE(Near(PixelAt(shot, 133, 60), Encode(c.time / 8, 0, 0), 2));
  }
}

TEST_P(ScreenEffectTest, LightAndCopyEffectsHandTheirEffectTheirOwnValue) {
  const DS_HLSLEffectFile probe = AddEffect(901, Bytes(ProbeText()));
  DS_2D_Light light;
  PrepareLight(light);
  struct Case {
    const char* what;
    int32_t mode;
    double clock, multiplier;
  } pulses[] = {{"pulse at its middle", 0, 0.0, 0.2},
                {"pulse at its top", 0, M_PI / 2 / 0.2, 0.4},
                {"negative modes pulse", -1, 0.0, 0.2},
                {"blink: exactly half is off", 1, 0.0, 0.0},
                {"blink on", 1, M_PI / 2 / 0.2, 0.4}};
  for (const Case& c : pulses) {
    DS_LightFX fx;
    fx.effectLink = probe;
    fx.mode.value = c.mode;
    auto brush = MakeBrush(fx);
    brush->effect->speed.elapsed = float(c.clock);
    Clear();
    brush->Render(light);
    EXPECT_TRUE(Near(PixelAt(Shot(), 133, 60), Encode(0, c.multiplier * 2, 0), 2)) << c.what;
  }
  // 40 pixels of a 160-pixel picture, plus a whole width. The effect is shared, so the
  // multiplier left by the last light effect stays in green.
  DS_BackgroundCopy copy;
  copy.effectLink = probe;
  copy.area.offsetX.value = 40;
  copy.shiftX.value = 1;
  auto brush = MakeBrush(copy);
  Clear();
  brush->Render(light);
  EXPECT_NEAR(PixelAt(Shot(), 133, 60).b, Encode(0, 0, 1.25 / 2).b, 2);
}

TEST_P(ScreenEffectTest, AnEffectThatCannotBeMadeDrawsNothingAndTakesNothingAway) {
  DS_2D_Light light;
  PrepareLight(light);
  DS_WavesFX waves;
  waves.effectLink = DS_HLSLEffectFile(999, rt::kModule);
  auto brush = MakeBrush(waves);
  EXPECT_EQ(brush->effect->effect, nullptr);
  light.DrawBackground();
  const gfx::Image before = Shot();
  brush->Render(light);
  EXPECT_EQ(Shot().levels[0], before.levels[0]);

  // A damaged one that would work on a copy of the scene: the slide still shows its picture.
  auto damaged = std::make_unique<DS_WavesFX>();
  damaged->effectLink = AddEffect(902, Bytes("not an effect"));
  damaged->useScene.value = 1;
  DS_SlideContainer slide;
  slide.constructors.push_back(std::move(damaged));
  PrepareSlide(slide);
  slide.Update(1.0f / 60);
  EXPECT_TRUE(Near(PixelAt(Frame(slide), 100, 60), {148, 120, 0}, 2));
}

TEST_P(ScreenEffectTest, WavesEffectFileHasTheParametersAndTechniquesTheWavesSet) {
  const std::vector<uint8_t> bytes = rt::ReadAsset("modules/common_res.dll/RCDATA/77.fx");
  ASSERT_FALSE(bytes.empty());
  gfx::EffectPtr fx = gfx::Effect::Create(d(), bytes.data(), bytes.size());
  ASSERT_NE(fx, nullptr);
  for (const char* name : {"Main", "MainFX", "MainFXVertical"}) EXPECT_TRUE(fx->SetTechnique(name)) << name;
  for (const char* name : {"Background", "Mask"})
    EXPECT_TRUE(fx->SetTexture(name, nullptr)) << name;
  const float two[2] = {0, 0};
  for (const char* name : {"direction", "direction_n"})
    EXPECT_TRUE(fx->SetFloatArray(name, two, 2)) << name;
  for (const char* name : {"frequency", "amplitude", "time"})
    EXPECT_TRUE(fx->SetFloat(name, 0)) << name;
}

TEST_P(ScreenEffectTest, BuiltInBrushesAreFullAlphaMipChainsPaintedOnTheWaterOnly) {
  for (const char* name : {"wave_brush_1.dds", "wave_brush_2.dds", "wave_brush_3.dds"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = rt::ReadAsset(std::string("brushes/") + name);
    gfx::Image brush;
    ASSERT_TRUE(gfx::DecodeDds(bytes.data(), bytes.size(), &brush));
    EXPECT_EQ(brush.format, gfx::Format::A8);
    EXPECT_EQ(brush.width, 512u);
    EXPECT_EQ(brush.height, 512u);
    ASSERT_EQ(brush.levels.size(), 10u);
    EXPECT_EQ(brush.levels[9].size(), 1u);
    const std::vector<uint8_t>& top = brush.levels[0];
    // The lake picture's horizon is at 60 % of its height: the brush stays below it.
    const size_t horizonRow = 512 * 60 / 100;
    EXPECT_EQ(*std::max_element(top.begin(), top.begin() + horizonRow * 512), 0);
    EXPECT_GT(*std::max_element(top.begin() + horizonRow * 512, top.end()), 200);
  }
}

// Each module effect through a slide, over the picture or over a copy of the scene, with a brush
// painted on the left half, and with one painted in two opposite corners (drawn in bands that
// leave out the empty corners): inside the brush the effect changes the picture as it should;
// outside it the frame is the scene without the effect, to the bit.
TEST_P(ScreenEffectTest, EffectsChangeThePictureInsideTheBrushOnlyAndLeaveTheRestExact) {
  struct Brush {
    const char* what;
    std::function<bool(int x, int y)> painted;  // in the 16 x 16 mask
    std::vector<std::pair<int, int>> inside;    // pixels of the 160 x 120 frame
    std::vector<gfx::Rect> outside;             // beyond the filter's reach of every painted texel
    bool banded;
  } brushes[] = {
      {"left half", [](int x, int) { return x < 8; }, {{10, 30}, {20, 60}, {30, 90}},
       {{85, 0, 160, 120}}, false},
      {"top-left and bottom-right corners",
       [](int x, int y) { return (x < 8 && y < 6) || (x >= 8 && y >= 10); },
       {{10, 15}, {30, 30}, {90, 90}, {110, 110}}, {{85, 0, 160, 70}, {0, 50, 75, 120}}, true},
  };
  const float amplitude = 0.1f, frequency = 1 / 0.026f, speed = 10, seconds = 1.0f;
  // The picture's red at x is x + 48 and its green at y is 2y (from the fixture).
  struct Kind {
    const char* what;
    int32_t number;
    std::function<std::unique_ptr<DS_FX_Constructor>()> make;
    std::function<test::Rgba(int x, int y)> inside;
  } kinds[] = {
      {"waves: the picture moved vertically by the wave", 77,
       [&] {
         auto waves = std::make_unique<DS_WavesFX>();
         waves->amplitude.SetValue(400);
         waves->speed.SetValue(uint32_t(speed));
         return waves;
       },
       [&](int x, int y) {
         const double u = (x + 0.5) / 160.0, v = (y + 0.5) / 120.0;
         const double d = std::sin(frequency * -u + speed * seconds * 0.08) * amplitude;
         const double row = std::clamp((v + d) * 120 - 0.5, 0.0, 119.0);
         return test::Rgba{x + 48, int(std::lround(2 * row)), 0};
       }},
      {"light: brightened by the multiplier 0.2", 76,
       [] {
         auto light = std::make_unique<DS_LightFX>();
         light->speed.SetValue(0);  // the pulse stays at its middle
         return light;
       },
       [](int x, int y) {
         auto lift = [](int c) { return int(std::lround(std::min(255.0, c * 1.2 + 0.024 * 255))); };
         return test::Rgba{lift(x + 48), lift(2 * y), lift(0)};
       }},
      {"copy: the picture 40 pixels to the right", 75,
       [] {
         auto copy = std::make_unique<DS_BackgroundCopy>();
         copy->area.offsetX.value = 40;
         return copy;
       },
       [](int x, int y) { return test::Rgba{x + 40 + 48, 2 * y, 0}; }},
  };
  auto frame = [&](std::unique_ptr<DS_FX_Constructor> effect) {
    DS_SlideContainer slide;
    if (effect) slide.constructors.push_back(std::move(effect));
    PrepareSlide(slide);
    for (float clock = 0; clock < seconds - 1e-4f; clock += 1.0f / 60) slide.Update(clock + 1.0f / 60);
    // The first frame reads the brush itself, the next one the light's copy of it on the pixels.
    const gfx::Image first = Frame(slide);
    return std::vector<gfx::Image>{first, Frame(slide)};
  };
  const gfx::Image scene = frame(nullptr)[0];
  std::vector<DS_HLSLEffectFile> links;
  for (const Kind& kind : kinds)
    links.push_back(AddEffect(kind.number, rt::ReadAsset("modules/common_res.dll/RCDATA/" +
                                                         std::to_string(kind.number) + ".fx")));
  for (const Brush& brush : brushes) {
    gfx::Image mask{gfx::Format::A8, 16, 16, {std::vector<uint8_t>(256)}};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) mask.levels[0][size_t(y) * 16 + x] = brush.painted(x, y) ? 255 : 0;
    const gfx::TexturePtr texture = d().CreateTextureFromImage(mask);
    DS_WavesFX probe;
    probe.SetMaskTexture(texture);
    EXPECT_EQ(probe.paintedBands.size() > 1, brush.banded) << brush.what;
    for (size_t k = 0; k < std::size(kinds); ++k) {
      const Kind& kind = kinds[k];
      for (int32_t useScene : {0, 1}) {
        SCOPED_TRACE(testing::Message() << brush.what << ": " << kind.what << ", useScene "
                                        << useScene);
        std::unique_ptr<DS_FX_Constructor> effect = kind.make();
        effect->effectLink = links[k];
        effect->useScene.value = useScene;
        resources.GetBrushTexture(effect->brushGuid) = texture;
        for (const gfx::Image& shot : frame(std::move(effect))) {
          for (const auto& [px, py] : brush.inside)
            EXPECT_TRUE(Near(PixelAt(shot, px, py), kind.inside(px, py), 3)) << px << "," << py;
          // (The brush's texels reach half a texel, 5 x 3.75 pixels, further through filtering.)
          for (const gfx::Rect& out : brush.outside)
            for (int y = out.top; y < out.bottom; ++y)
              for (int x = out.left; x < out.right; ++x)
                ASSERT_TRUE(Near(PixelAt(shot, x, y), PixelAt(scene, x, y), 0)) << x << "," << y;
        }
      }
    }
  }
}

// Waves moving the picture up and down over a scene copy read texel for pixel take their own
// technique, which blends two rows itself: the frame is the one linear filtering gives, at sharp
// edges too.
TEST_P(ScreenEffectTest, VerticalWavesOverACopyShowWhatLinearFilteringShows) {
  // Stripes three rows high, black and white, and a brush painted everywhere but its edge.
  pictures.images[1] = {test::MakeImage(160, 120, [](int x, int y) {
    return (y / 3) % 2 ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(x) << 16;
  })};
  gfx::Image full{gfx::Format::A8, 16, 16, {std::vector<uint8_t>(256)}};
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x) full.levels[0][size_t(y) * 16 + x] = 255;
  const gfx::TexturePtr brush = d().CreateTextureFromImage(full);
  // The module's file, and the same without the vertical technique: the waves then filter.
  std::string text;
  for (uint8_t c : rt::ReadAsset("modules/common_res.dll/RCDATA/77.fx")) text += char(c);
  std::string without = text;
  const size_t at = without.find("\"MainFXVertical\"");
  ASSERT_NE(at, std::string::npos);
  without.replace(at, 16, "\"NotUsed\"");
  std::string technique;  // the last frame's
  auto frame = [&](int32_t number, const std::string& file, uint32_t angle) {
    auto waves = std::make_unique<DS_WavesFX>();
    waves->effectLink = AddEffect(number, Bytes(file));
    waves->amplitude.SetValue(37);
    waves->angle.SetValue(angle);
    waves->useScene.value = 1;
    resources.GetBrushTexture(waves->brushGuid) = brush;
    DS_SlideContainer slide;
    slide.constructors.push_back(std::move(waves));
    PrepareSlide(slide);
    for (int k = 1; k <= 40; ++k) slide.Update(float(k) / 60.0f);
    const gfx::Image shot = Frame(slide);
    technique = static_cast<DS_BrushObj*>(slide.renderObjects.at(0).get())
                    ->effect->effect->CurrentTechnique();
    return shot;
  };
  for (uint32_t angle : {0u, 180u}) {
    SCOPED_TRACE(testing::Message() << "angle " << angle);
    const gfx::Image own = frame(92, text, angle);
    // Only where filtered fetches are dear does the copy pay, and the technique with it.
    EXPECT_EQ(technique, GetParam().filteredFetchesExpensive ? "MainFXVertical" : "MainFX");
    const gfx::Image filtered = frame(93, without, angle);
    EXPECT_EQ(technique, "MainFX");
    int moved = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        ASSERT_TRUE(Near(PixelAt(own, x, y), PixelAt(filtered, x, y), 2)) << x << "," << y;
        const int g = PixelAt(own, x, y).g;
        moved += g > 20 && g < 235;  // between the stripes' rows: moved by a part of a row
      }
    EXPECT_GT(moved, 500) << "the waves hardly moved the picture";
  }
}

// The waves move the picture with their clock.
TEST_P(ScreenEffectTest, WavesMoveWithTheirClock) {
  const DS_HLSLEffectFile link =
      AddEffect(77, rt::ReadAsset("modules/common_res.dll/RCDATA/77.fx"));
  DS_2D_Light light;
  PrepareLight(light);
  DS_WavesFX waves;
  waves.effectLink = link;
  waves.amplitude.SetValue(400);
  const std::vector<CountedRef<DS_ABObj>> objects{CountedRef<DS_ABObj>(MakeBrush(waves).release())};
  gfx::Image shots[2];
  for (int i = 0; i < 2; ++i) {
    for (int k = 1; k <= 60; ++k) objects[0]->Update(float(i) + float(k) / 60.0f);
    Clear();
    light.DrawBackground();
    light.DrawObjects(objects);
    shots[i] = Shot();
  }
  EXPECT_FALSE(Near(PixelAt(shots[0], 20, 60), PixelAt(shots[1], 20, 60), 5)) << "no movement";
}

// Brushes read one texel per pixel from their copy filtered to the picture's pixels show what
// GL's own linear filtering of the brushes shows; brushes lying apart share one copy.
TEST_P(ScreenEffectTest, BrushesFilteredOnceToThePixelsShowWhatGlFilteringShows) {
  // Writes the brush as grey over its bands. With wrapped edges GL filters the brush itself; the
  // brushes' edge texels are empty, so the edges make no difference.
  auto probe = [](const std::string& address) {
    return Bytes(R"({"format": "sceneporter-effect", "version": 1,
      "parameters": [{"name": "Mask", "type": "texture"}],
      "samplers": [{"name": "MaskSampler", "texture": "Mask", "minFilter": "linear",
                    "magFilter": "linear", "addressU": ")" + address + R"(", "addressV": ")" +
                 address + R"("}],
      "techniques": [{"name": "Main", "passes": [{"states": {"AlphaBlendEnable": false},
        "pixelShader": "void ps_main() { float m = texture(MaskSampler, iT0.xy).a; oC0 = vec4(m, m, m, 1.0); }"}]}]})");
  };
  // Soft round spots on 16 x 16 brushes: left, right, and one overlapping the left.
  auto spot = [&](float cx, float cy) {
    gfx::Image mask{gfx::Format::A8, 16, 16, {std::vector<uint8_t>(256)}};
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x) {
        const float r = std::hypot(float(x) - cx, float(y) - cy);
        mask.levels[0][size_t(y) * 16 + x] = uint8_t(std::clamp(255 * (1 - r / 2.5f), 0.0f, 255.0f));
      }
    return d().CreateTextureFromImage(mask);
  };
  const gfx::TexturePtr brushes[] = {spot(3, 4), spot(12, 11), spot(4, 6)};
  std::vector<std::vector<UvRect>> bands;
  for (const gfx::TexturePtr& brush : brushes) {
    DS_WavesFX area;
    area.SetMaskTexture(brush);
    bands.push_back(area.paintedBands);
  }
  // The three effects over the picture, each brush on its own grey over its bands.
  auto frame = [&](const std::string& address, bool copied) {
    const DS_HLSLEffectFile link = AddEffect(copied ? 90 : 91, probe(address));
    DS_SlideContainer slide;
    for (const gfx::TexturePtr& brush : brushes) {
      auto fx = std::make_unique<DS_LightFX>();
      fx->effectLink = link;
      resources.GetBrushTexture(fx->brushGuid) = brush;
      slide.constructors.push_back(std::move(fx));
    }
    PrepareSlide(slide);
    // The light makes one copy a frame from the second frame on.
    gfx::Image shot;
    for (int k = 0; k < 4; ++k) shot = Frame(slide);
    DS_2D_Light& light = *slide.light;
    if (copied && GetParam().filteredFetchesExpensive) {
      // What the effects read: left and right share a copy, the spot overlapping the left one
      // has its own.
      const gfx::TexturePtr left = light.BrushOnPixels(brushes[0], bands[0]);
      EXPECT_NE(left, nullptr);
      EXPECT_EQ(light.BrushOnPixels(brushes[1], bands[1]), left);
      const gfx::TexturePtr over = light.BrushOnPixels(brushes[2], bands[2]);
      EXPECT_NE(over, nullptr);
      EXPECT_NE(over, left);
    } else if (copied) {
      // Filtering the brush at every pixel costs a GPU nothing worth a copy.
      EXPECT_EQ(light.BrushOnPixels(brushes[0], bands[0]), nullptr);
    }
    return shot;
  };
  const gfx::Image once = frame("clamp", true), filtered = frame("wrap", false);
  // Painted: the left spot's centre, texel (3, 4), is nearly white.
  EXPECT_GT(PixelAt(once, 34, 33).r, 200);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      ASSERT_TRUE(Near(PixelAt(once, x, y), PixelAt(filtered, x, y), 1)) << x << "," << y;
}

// The light and copy effects from their module files, over the picture and over a captured
// scene, inside a brush painted on the left half of the picture.
class BrushEffectTest : public ScreenEffectTest {
 protected:
  void SetUp() override {
    ScreenEffectTest::SetUp();
    gfx::Image half{gfx::Format::A8, 16, 16, {std::vector<uint8_t>(256)}};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) half.levels[0][size_t(y) * 16 + x] = 255;
    mask = d().CreateTextureFromImage(half);
  }
  // The effect drawn once through a slide over the picture, its clock at `clock`; useScene picks
  // the technique and whether the slide captures the scene for it.
  gfx::Image Draw(std::unique_ptr<DS_FX_Constructor> fx, int32_t number, int32_t useScene,
                  float clock) {
    fx->effectLink = AddEffect(
        number, rt::ReadAsset("modules/common_res.dll/RCDATA/" + std::to_string(number) + ".fx"));
    fx->useScene.value = useScene;
    resources.GetBrushTexture(fx->brushGuid) = mask;
    DS_SlideContainer slide;
    slide.constructors.push_back(std::move(fx));
    PrepareSlide(slide);
    auto* brush = dynamic_cast<DS_BrushObj*>(slide.renderObjects.at(0).get());
    EXPECT_NE(brush->effect->effect, nullptr);
    brush->effect->speed.elapsed = clock;
    // The second frame, through the light's copy of the brush on the pixels.
    Frame(slide);
    return Frame(slide);
  }
  // The picture's own pixel.
  static test::Rgba Picture(int x, int y) { return {x + 48, 2 * y, 0}; }
  // Outside the brush every pixel stays the picture's.
  static void ExpectRightHalfUntouched(const gfx::Image& shot) {
    for (int y = 2; y < 120; y += 9)
      for (int x = 90; x < 160; x += 9)
        EXPECT_TRUE(Near(PixelAt(shot, x, y), Picture(x, y), 2)) << "outside at " << x << "," << y;
  }

  gfx::TexturePtr mask;
};

TEST_P(BrushEffectTest, LightChangesTheBrightnessInsideItsBrushOnly) {
  const float top = float(M_PI / 2 / 0.2);  // the pulse's brightest clock
  struct Case {
    const char* what;
    int32_t mode;
    float clock, k;
  } cases[] = {{"pulse at its top", 0, top, 1},
               {"pulse at its middle", 0, 0, 0.5f},
               {"blink off", 1, 0, 0},
               {"blink on", 1, top, 1}};
  for (int32_t useScene : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", useScene " << useScene);
      auto fx = std::make_unique<DS_LightFX>();  // amount 40: a multiplier of 0.4 x k
      fx->mode.value = c.mode;
      const gfx::Image shot = Draw(std::move(fx), 76, useScene, c.clock);
      const double m = 0.4 * c.k;
      for (auto [x, y] : {std::pair{10, 20}, std::pair{40, 60}, std::pair{70, 100}}) {
        const test::Rgba p = Picture(x, y);
        auto lit = [m](int v) {
          return int(std::lround(std::min(255.0, v * (1 + m) + m * 0.12 * 255)));
        };
        EXPECT_TRUE(Near(PixelAt(shot, x, y), {lit(p.r), lit(p.g), lit(p.b)}, 3)) << x << "," << y;
      }
      ExpectRightHalfUntouched(shot);
    }
}

TEST_P(BrushEffectTest, BackgroundCopyShowsTheShiftedPictureInsideItsBrushOnly) {
  struct Case {
    const char* what;
    int32_t offsetX, offsetY, shiftX, shiftY;
    int dx;
    bool upsideDown;
  } cases[] = {{"40 pixels along", 40, 0, 0, 0, 40, false},
               {"a whole height more turns it over", 0, 0, 0, 1, 0, true},
               {"both", 20, 0, 0, 1, 20, true}};
  for (int32_t useScene : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", useScene " << useScene);
      auto fx = std::make_unique<DS_BackgroundCopy>();
      fx->area.offsetX.value = c.offsetX;
      fx->area.offsetY.value = c.offsetY;
      fx->shiftX.value = c.shiftX;
      fx->shiftY.value = c.shiftY;
      const gfx::Image shot = Draw(std::move(fx), 75, useScene, 0);
      for (auto [x, y] : {std::pair{10, 20}, std::pair{30, 60}, std::pair{60, 100}}) {
        const int sourceY = c.upsideDown ? 119 - y : y;
        EXPECT_TRUE(Near(PixelAt(shot, x, y), Picture(x + c.dx, sourceY), 3)) << x << "," << y;
      }
      ExpectRightHalfUntouched(shot);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenEffectTest,
                         testing::Values(gfx::Profile::Gpu(), gfx::Profile::Software()),
                         test::ProfileName);
INSTANTIATE_TEST_SUITE_P(Profiles, BrushEffectTest,
                         testing::Values(gfx::Profile::Gpu(), gfx::Profile::Software()),
                         test::ProfileName);

}  // namespace
