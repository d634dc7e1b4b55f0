/*
 * Checks each light class against bytes laid down value by value with Wire, independently of the
 * classes' own field walks. A read through ReadLightItem must consume every byte, set each field
 * and derive the expected scaled floats, and Write must give back the same bytes. Further tests
 * cover what fresh lights write, older and newer stored versions, the JSON dump and its packing
 * back into bytes, how picture changes reach their controls, and how the registry lookup and
 * truncated input fail. Each Wire chain follows its class's stored order: the derived level first
 * and the DS_2D_Light level last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doc_test_util.h"
#include "lights/fake_lake.h"
#include "lights/flame_light.h"
#include "lights/glass_ball_light.h"
#include "lights/matrix_code_light.h"
#include "lights/underwater.h"
#include "lights/water_ring_light.h"
#include "slides/scene_classes.h"

namespace {

using testutil::Wire;

// The module that every default light's picture names, with id 5.
const ds_string kModule = u"common_res.dll";

// Reads one light through the registry lookup; every byte must be consumed.
template <class T>
std::unique_ptr<T> ReadAs(const std::vector<uint8_t>& bytes) {
  uint64_t consumed = 0;
  auto light = testutil::ReadBack<DS_2D_Light>(bytes, ReadLightItem, &consumed);
  EXPECT_EQ(consumed, bytes.size());
  auto* typed = dynamic_cast<T*>(light.get());
  if (!typed) {
    ADD_FAILURE() << "the light read is not of the expected class";
    return nullptr;
  }
  light.release();
  return std::unique_ptr<T>(typed);
}

void ExpectLink(const DS_FileLink3& link, const ds_string& name, int64_t id) {
  EXPECT_EQ(link.name, name);
  EXPECT_EQ(link.id, id);
}

// A parameter read with SetValue has told its undo control; one stored directly has not.
template <class T>
void ExpectNotified(const MediaParamT<T>& p) {
  // A parameter set with notification has pushed its value to the undo control, so the two match.
  EXPECT_EQ(p.undo.lastValue, p.value);
}
template <class T>
void ExpectStoredDirectly(const MediaParamT<T>& p, T constructed) {
  EXPECT_NE(p.value, constructed);
  EXPECT_EQ(p.undo.lastValue, constructed);
}

TEST(LightDocument, PlainLightReadsItsPicture) {
  Wire wire;
  // At version 2 the base level holds just the picture link.
  wire.Level(u"DS_2D_Light", 2).Link(u"C:\\pictures\\lake.jpg", 1322323587);
  auto light = ReadAs<DS_2D_Light>(wire.bytes());
  ASSERT_TRUE(light);
  ExpectLink(light->picture, u"C:\\pictures\\lake.jpg", 1322323587);
  EXPECT_EQ(testutil::WriteBytes(*light), wire.bytes());
}

TEST(LightDocument, WaterRingLight) {
  Wire wire;
  // Nine unsigned settings, then a signed mode, then the base level. The seventh to ninth settings
  // (120, 50, 10) are the rate, the highlight and the power.
  wire.Level(u"DS_WaterRingLight", 2)
      .UInt(7)
      .UInt(11)
      .UInt(13)
      .UInt(60)
      .UInt(70)
      .UInt(40)  // speed … refraction depth
      .UInt(120)
      .UInt(50)
      .UInt(10)  // drops, highlight, power
      .Int(1)    // mode
      .LightLevel(u"D:\\sea.png", 42);
  auto light = ReadAs<DS_WaterRingLight>(wire.bytes());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->waterSpeed.value, 7u);
  EXPECT_EQ(light->rowDensity.value, 11u);
  EXPECT_EQ(light->columnDensity.value, 13u);
  EXPECT_EQ(light->dropStrength.value, 60u);
  EXPECT_EQ(light->persistence.value, 70u);
  EXPECT_EQ(light->refractionDepth.value, 40u);
  EXPECT_EQ(light->waterMode.value, 1);
  ExpectLink(light->picture, u"D:\\sea.png", 42);
  // The rate, highlight and power are set with notification: their floats follow.
  EXPECT_FLOAT_EQ(light->dropsPerMinute.scaled, 2.0f);
  EXPECT_FLOAT_EQ(light->highlight.scaled, 0.5f);
  EXPECT_FLOAT_EQ(light->highlightPower.scaled, 8.0f);
  ExpectNotified(light->dropsPerMinute);
  // Speed and mode are stored without notification, so their undo controls keep the constructed 0.
  ExpectStoredDirectly(light->waterSpeed, 0u);
  ExpectStoredDirectly(light->waterMode, 0);
  EXPECT_EQ(testutil::WriteBytes(*light), wire.bytes());
}

TEST(LightDocument, FakeLake) {
  // ToString must give back exactly this upper-case text.
  const ds_string guid = u"{0123ABCD-4567-89EF-0123-456789ABCDEF}";
  Wire wire;
  // Six scaled settings, then amplitude, band height, a signed reflection size and a 32-bit
  // colour. The bump-map reference follows as GUID text, module name and flag.
  wire.Level(u"FakeLake2D", 2)
      .UInt(200)
      .UInt(100)
      .UInt(0)
      .UInt(50)
      .UInt(100)
      .UInt(20)  // tiling … tint fade
      .UInt(30)
      .UInt(12)
      .Int(2)
      .ULong(0x00112233)
      .String(guid)
      .String(u"bumps.dll")
      .Bool(false)
      .LightLevel(kModule, 5);
  auto lake = ReadAs<FakeLake2D>(wire.bytes());
  ASSERT_TRUE(lake);
  EXPECT_EQ(lake->bumpTiling.value, 200u);
  EXPECT_EQ(lake->lakeSpeed.value, 100u);
  EXPECT_EQ(lake->lakeHeight.value, 0u);
  EXPECT_EQ(lake->bumpAmplitude.value, 30u);
  EXPECT_EQ(lake->bandHeight.value, 12u);
  EXPECT_EQ(lake->reflectionSize.value, 2);
  EXPECT_EQ(lake->tintColour.value, 0x00112233u);
  EXPECT_EQ(lake->bumpMapRef.guid.ToString(), guid);
  EXPECT_EQ(lake->bumpMapRef.moduleName, u"bumps.dll");
  EXPECT_FALSE(lake->bumpMapRef.flag);
  // With the defaults in brackets: tiling 200 gives 2.0 (100 gives 1.0), speed 100 gives 2.0 (50
  // gives 1.0) and height 0 gives 0.5 (25 gives 0.375). Fade 50 gives 0.5, opacity 100 gives 0.8
  // (31 gives 0.248), and tint fade 20 gives 0.2 (58 gives 0.58).
  EXPECT_FLOAT_EQ(lake->bumpTiling.scaled, 2.0f);
  EXPECT_FLOAT_EQ(lake->lakeSpeed.scaled, 2.0f);
  EXPECT_FLOAT_EQ(lake->lakeHeight.scaled, 0.5f);  // the lower half mirrors the upper half
  EXPECT_FLOAT_EQ(lake->bumpFade.scaled, 0.5f);
  EXPECT_FLOAT_EQ(lake->tintOpacity.scaled, 0.8f);
  EXPECT_FLOAT_EQ(lake->tintFade.scaled, 0.2f);
  // Band height is stored without notification; 7 is its constructed value.
  ExpectStoredDirectly(lake->bandHeight, 7u);
  EXPECT_EQ(testutil::WriteBytes(*lake), wire.bytes());
}

TEST(LightDocument, FakeLakeKeepsItsFreshGuidWhenTheStoredOneDoesNotParse) {
  Wire wire;
  // Version 1 holds only the bump-map reference before the base level.
  wire.Level(u"FakeLake2D", 1)
      .String(u"{not a guid}")
      .String(u"m")
      .Bool(false)
      .LightLevel(u"p.jpg", 1);
  auto first = ReadAs<FakeLake2D>(wire.bytes());
  auto second = ReadAs<FakeLake2D>(wire.bytes());
  ASSERT_TRUE(first && second);
  // Each keeps the GUID it was made with, and reading goes on.
  EXPECT_NE(first->bumpMapRef.guid, second->bumpMapRef.guid);
  EXPECT_NE(first->bumpMapRef.guid, Guid{});
  EXPECT_EQ(first->bumpMapRef.moduleName, u"m");
  EXPECT_FALSE(first->bumpMapRef.flag);
  ExpectLink(first->picture, u"p.jpg", 1);
}

TEST(LightDocument, Underwater) {
  Wire wire;
  // A negative id is stored and read back unchanged.
  wire.Level(u"FakeUndervater", 1).UInt(100).LightLevel(u"deep.jpg", -3);
  auto light = ReadAs<FakeUndervater>(wire.bytes());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->underwaterSpeed.value, 100u);
  // 100 gives 2.0; the default 50 gives 1.0.
  EXPECT_FLOAT_EQ(light->underwaterSpeed.scaled, 2.0f);
  ExpectLink(light->picture, u"deep.jpg", -3);
  EXPECT_EQ(testutil::WriteBytes(*light), wire.bytes());
}

TEST(LightDocument, FlameLight) {
  Wire wire;
  // Two signed switches, the base and the speed, the haze's distortion-map and effect links, its
  // speed, strength and scale, then the flame and noise texture links.
  wire.Level(u"DS_FlameLight", 1)
      .Int(0)
      .Int(2)
      .UInt(20)
      .UInt(100)
      .Link(u"haze.dds", 1)
      .Link(u"haze.fx", 2)
      .UInt(200)
      .UInt(50)
      .UInt(100)
      .Link(u"fire.png", 3)
      .Link(u"noise.png", 4)
      .LightLevel(u"hearth.jpg", 5);
  auto light = ReadAs<DS_FlameLight>(wire.bytes());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->flameOn.value, 0);
  EXPECT_EQ(light->hazeOn.value, 2);
  EXPECT_EQ(light->flameBase.value, 20u);
  ExpectLink(light->heatHaze.distortionMap, u"haze.dds", 1);
  ExpectLink(light->heatHaze.hazeEffect, u"haze.fx", 2);
  ExpectLink(light->flameTexture, u"fire.png", 3);
  ExpectLink(light->noiseTexture, u"noise.png", 4);
  ExpectLink(light->picture, u"hearth.jpg", 5);
  // Flame speed 100 gives 2.0 (the default 50 gives 1.0). For the haze, speed 200 gives 0.2 (50
  // gives 0.05), strength 50 gives 0.1 (25 gives 0.05), and scale 100 gives 0.1 (88 gives 0.208).
  EXPECT_FLOAT_EQ(light->flameSpeed.scaled, 2.0f);
  EXPECT_FLOAT_EQ(light->heatHaze.hazeSpeed.scaled, 0.2f);
  EXPECT_FLOAT_EQ(light->heatHaze.hazeStrength.scaled, 0.1f);
  EXPECT_FLOAT_EQ(light->heatHaze.hazeScale.scaled, 0.1f);
  // Base is stored without notification; 0 is its constructed value.
  ExpectStoredDirectly(light->flameBase, 0u);
  EXPECT_EQ(testutil::WriteBytes(*light), wire.bytes());
}

TEST(LightDocument, GlassBallLight) {
  Wire wire;
  // Four picture links, then speed, a point, size and zoom, five signed modes and two colours.
  wire.Level(u"DS_GlassBallLight", 1)
      .Link(u"hi.png", 1)
      .Link(u"rim.png", 2)
      .Link(u"shadow.png", 3)
      .Link(u"back.jpg", 4)
      .UInt(50)
      .Point(-40, 25)
      .UInt(0)
      .UInt(60)
      .Int(0)
      .Int(0)
      .Int(1)
      .Int(1)
      .Int(2)
      .ULong(0x000000FF)
      .ULong(0x00FF0000)
      .LightLevel(u"room.jpg", 6);
  auto ball = ReadAs<DS_GlassBallLight>(wire.bytes());
  ASSERT_TRUE(ball);
  ExpectLink(ball->highlightPicture, u"hi.png", 1);
  ExpectLink(ball->rimPicture, u"rim.png", 2);
  ExpectLink(ball->shadowPicture, u"shadow.png", 3);
  ExpectLink(ball->backdropPicture, u"back.jpg", 4);
  // 50 gives 2.0; the default 0 gives 1.0.
  EXPECT_FLOAT_EQ(ball->ballSpeed.scaled, 2.0f);
  EXPECT_EQ(ball->ballPosition.value, (DS_Point{-40, 25}));
  EXPECT_EQ(ball->ballSize.value, 0u);
  EXPECT_EQ(ball->ballZoom.value, 60u);
  EXPECT_EQ(ball->highlightOn.value, 0);
  EXPECT_EQ(ball->rimOn.value, 0);
  EXPECT_EQ(ball->shadowOn.value, 1);
  EXPECT_EQ(ball->backdropMode.value, 1);
  EXPECT_EQ(ball->ballMotion.value, 2);
  EXPECT_EQ(ball->topColour.value, 0x000000FFu);
  EXPECT_EQ(ball->bottomColour.value, 0x00FF0000u);
  ExpectLink(ball->picture, u"room.jpg", 6);
  // Motion is stored without notification; 3 is its constructed value.
  ExpectStoredDirectly(ball->ballMotion, 3);
  EXPECT_EQ(testutil::WriteBytes(*ball), wire.bytes());
}

TEST(LightDocument, MatrixCodeLight) {
  Wire wire;
  // Three unsigned settings, three signed modes, two colours, then the fade.
  wire.Level(u"DS_MatrixCodeLight", 1)
      .UInt(0)
      .UInt(100)
      .UInt(1)
      .Int(1)
      .Int(1)
      .Int(0)
      .ULong(0x0000FF00)
      .ULong(0x00FFFFFF)
      .UInt(50)
      .LightLevel(kModule, 5);
  auto code = ReadAs<DS_MatrixCodeLight>(wire.bytes());
  ASSERT_TRUE(code);
  EXPECT_EQ(code->cellSize.value, 0u);
  EXPECT_EQ(code->codeDensity.value, 100u);
  EXPECT_EQ(code->flickerCount.value, 1u);
  EXPECT_EQ(code->sparkleOn.value, 1);
  EXPECT_EQ(code->backgroundMode.value, 1);
  EXPECT_EQ(code->streamMode.value, 0);
  EXPECT_EQ(code->codeColour.value, 0x0000FF00u);
  EXPECT_EQ(code->brightColour.value, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(code->codeFade.scaled, 0.5f);  // normal glyphs at half alpha
  ExpectLink(code->glyphPicture, kModule, 40);   // not stored
  // Stream mode is stored without notification; 2 is its constructed value.
  ExpectStoredDirectly(code->streamMode, 2);
  EXPECT_EQ(testutil::WriteBytes(*code), wire.bytes());
}

// What a freshly made light writes: its defaults, in the stored order.
TEST(LightDocument, DefaultsAsWritten) {
  // One lake is made up front because each instance makes its own GUID, which must be laid into
  // the expected bytes. Its case has no factory and writes this instance instead.
  FakeLake2D lake;
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DS_2D_Light>()> make;
    Wire expected;
  };
  Case cases[] = {
      {"DS_2D_Light", [] { return std::make_unique<DS_2D_Light>(); }, {}},
      {"DS_WaterRingLight", [] { return std::make_unique<DS_WaterRingLight>(); }, {}},
      {"FakeLake2D", nullptr, {}},
      {"FakeUndervater", [] { return std::make_unique<FakeUndervater>(); }, {}},
      {"DS_FlameLight", [] { return std::make_unique<DS_FlameLight>(); }, {}},
      {"DS_GlassBallLight", [] { return std::make_unique<DS_GlassBallLight>(); }, {}},
      {"DS_MatrixCodeLight", [] { return std::make_unique<DS_MatrixCodeLight>(); }, {}},
  };
  // The base class alone writes only its own level, with the default picture.
  cases[0].expected.LightLevel(kModule, 5);
  // The embedded scene's water ring light holds exactly these defaults.
  cases[1]
      .expected.Level(u"DS_WaterRingLight", 2)
      .UInt(0)
      .UInt(0)
      .UInt(0)
      .UInt(50)
      .UInt(50)
      .UInt(20)
      .UInt(30)
      .UInt(90)
      .UInt(50)
      .Int(0)
      .LightLevel(kModule, 5);
  cases[2]
      .expected.Level(u"FakeLake2D", 2)
      .UInt(100)
      .UInt(50)
      .UInt(25)
      .UInt(100)
      .UInt(31)
      .UInt(58)
      .UInt(25)
      .UInt(7)
      .Int(1)
      .ULong(0x408000)
      .String(lake.bumpMapRef.guid.ToString())
      .String(u"")
      .Bool(true)
      .LightLevel(kModule, 5);
  cases[3].expected.Level(u"FakeUndervater", 1).UInt(50).LightLevel(kModule, 5);
  cases[4]
      .expected.Level(u"DS_FlameLight", 1)
      .Int(1)
      .Int(1)
      .UInt(0)
      .UInt(50)
      .Link(kModule, 62)
      .Link(kModule, 63)
      .UInt(50)
      .UInt(25)
      .UInt(88)
      .Link(kModule, 7)
      .Link(kModule, 8)
      .LightLevel(kModule, 5);
  cases[5]
      .expected.Level(u"DS_GlassBallLight", 1)
      .Link(kModule, 58)
      .Link(kModule, 59)
      .Link(kModule, 60)
      .Link(kModule, 5)
      .UInt(0)
      .Point(0, 0)
      .UInt(100)
      .UInt(0)
      .Int(1)
      .Int(1)
      .Int(0)
      .Int(0)
      .Int(3)
      .ULong(0)
      .ULong(0)
      .LightLevel(kModule, 5);
  cases[6]
      .expected.Level(u"DS_MatrixCodeLight", 1)
      .UInt(16)
      .UInt(20)
      .UInt(50)
      .Int(0)
      .Int(0)
      .Int(2)
      .ULong(0)
      .ULong(0)
      .UInt(0)
      .LightLevel(kModule, 5);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with no factory writes the shared lake, so the GUID in its expected bytes matches.
    const auto bytes = c.make ? testutil::WriteBytes(*c.make()) : testutil::WriteBytes(lake);
    EXPECT_EQ(bytes, c.expected.bytes());
  }
}

// The scaled values that a fresh light derives from its stored defaults, checked to within 1e-6.
TEST(LightDocument, DefaultScaledValues) {
  DS_WaterRingLight water;
  FakeLake2D lake;
  FakeUndervater under;
  DS_FlameLight flame;
  DS_GlassBallLight ball;
  DS_MatrixCodeLight code;
  struct Case {
    const char* name;
    float scaled;
    float expected;
  };
  for (const Case& c : {
           Case{"dropsPerMinute", water.dropsPerMinute.scaled, 0.5f},
           Case{"highlight", water.highlight.scaled, 0.9f},
           Case{"highlightPower", water.highlightPower.scaled, 40.0f},
           Case{"lakeSpeed", lake.lakeSpeed.scaled, 1.0f},
           Case{"bumpTiling", lake.bumpTiling.scaled, 1.0f},
           Case{"lakeHeight", lake.lakeHeight.scaled, 0.375f},
           Case{"bumpFade", lake.bumpFade.scaled, 1.0f},
           Case{"tintOpacity", lake.tintOpacity.scaled, 0.248f},
           Case{"tintFade", lake.tintFade.scaled, 0.58f},
           Case{"underwaterSpeed", under.underwaterSpeed.scaled, 1.0f},
           Case{"flameSpeed", flame.flameSpeed.scaled, 1.0f},
           Case{"hazeSpeed", flame.heatHaze.hazeSpeed.scaled, 0.05f},
           Case{"hazeStrength", flame.heatHaze.hazeStrength.scaled, 0.05f},
           Case{"hazeScale", flame.heatHaze.hazeScale.scaled, 0.208f},
           Case{"ballSpeed", ball.ballSpeed.scaled, 1.0f},
           Case{"codeFade", code.codeFade.scaled, 1.0f},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.scaled, c.expected, 1e-6f);
  }
  // ballOff is not part of the stored stream; it starts at 0.
  EXPECT_EQ(ball.ballOff.value, 0);
}

// The dump names every field a level reads, base level included, and packs back to the bytes.
TEST(LightDocument, DumpFieldNamesAndPackBack) {
  using Names = std::vector<std::string>;
  // The base level names only its picture.
  const Names base = {"picture"};
  struct Case {
    std::function<std::unique_ptr<DS_2D_Light>()> make;
    std::string className;
    Names fields;
  };
  const Case cases[] = {
      {[] { return std::make_unique<DS_WaterRingLight>(); },
       "DS_WaterRingLight",
       {"waterSpeed", "rowDensity", "columnDensity", "dropStrength", "persistence",
        "refractionDepth", "dropsPerMinute", "highlight", "highlightPower", "waterMode"}},
      {[] { return std::make_unique<FakeLake2D>(); },
       "FakeLake2D",
       {"bumpTiling", "lakeSpeed", "lakeHeight", "bumpFade", "tintOpacity", "tintFade",
        "bumpAmplitude", "bandHeight", "reflectionSize", "tintColour", "bumpMapRef"}},
      {[] { return std::make_unique<FakeUndervater>(); }, "FakeUndervater", {"underwaterSpeed"}},
      {[] { return std::make_unique<DS_FlameLight>(); },
       "DS_FlameLight",
       {"flameOn", "hazeOn", "flameBase", "flameSpeed", "distortionMap", "hazeEffect", "hazeSpeed",
        "hazeStrength", "hazeScale", "flameTexture", "noiseTexture"}},
      {[] { return std::make_unique<DS_GlassBallLight>(); },
       "DS_GlassBallLight",
       {"highlightPicture", "rimPicture", "shadowPicture", "backdropPicture", "ballSpeed",
        "ballPosition", "ballSize", "ballZoom", "highlightOn", "rimOn", "shadowOn", "backdropMode",
        "ballMotion", "topColour", "bottomColour"}},
      {[] { return std::make_unique<DS_MatrixCodeLight>(); },
       "DS_MatrixCodeLight",
       {"cellSize", "codeDensity", "flickerCount", "sparkleOn", "backgroundMode", "streamMode",
        "codeColour", "brightColour", "codeFade"}},
  };
  // Collects the keys other than class and version, in the object's own order. The expected lists
  // are in stream order, not alphabetical, so this passes only while doc::Json keeps keys in
  // insertion order.
  auto fieldsOf = [](const doc::Json& level) {
    Names names;
    for (auto it = level.begin(); it != level.end(); ++it)
      if (it.key() != "class" && it.key() != "version") names.push_back(it.key());
    return names;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    const auto bytes = testutil::WriteBytes(*c.make());
    const doc::Json item = testutil::Dump(bytes, ReadLightItem);
    const auto& levels = item.at("levels");
    // Two levels: the derived class first, then the DS_2D_Light level at version 2.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].at("class"), c.className);
    EXPECT_EQ(fieldsOf(levels[0]), c.fields);
    EXPECT_EQ(levels[1].at("class"), "DS_2D_Light");
    EXPECT_EQ(levels[1].at("version"), 2);
    EXPECT_EQ(fieldsOf(levels[1]), base);

    // The dump is wrapped again under "item", the name passed to ReadLightItem. It is then read
    // through JsonReadArchive and written as bytes, which must equal the originals.
    const doc::Json root = {{"item", item}};
    doc::JsonReadArchive json(root);
    auto packed = ReadLightItem(json, "item");
    ASSERT_TRUE(packed);
    EXPECT_EQ(testutil::WriteBytes(*packed), bytes);
  }
  // cases[1] is the lake. Its reference dumps as one object with three fields, not as three
  // separate level fields.
  const doc::Json lake = testutil::Dump(testutil::WriteBytes(*cases[1].make()), ReadLightItem);
  const auto& ref = lake.at("levels")[0].at("bumpMapRef");
  EXPECT_TRUE(ref.contains("guid") && ref.contains("moduleName") && ref.contains("flag"));
}

TEST(LightVersions, VersionOneLightLevelKeepsTheDefaultPicture) {
  // Alone, and as the base level of a derived light.
  Wire plain, under;
  // A version-1 base level stores no picture link.
  plain.Level(u"DS_2D_Light", 1);
  under.Level(u"FakeUndervater", 1).UInt(60).Level(u"DS_2D_Light", 1);
  auto a = ReadAs<DS_2D_Light>(plain.bytes());
  auto b = ReadAs<FakeUndervater>(under.bytes());
  ASSERT_TRUE(a && b);
  // Both lights keep the constructor's default picture.
  ExpectLink(a->picture, kModule, 5);
  ExpectLink(b->picture, kModule, 5);
  EXPECT_EQ(b->underwaterSpeed.value, 60u);
  // Written back at the current version, with the picture.
  Wire current;
  current.LightLevel(kModule, 5);
  // Written back at version 2 with the link, one field more than was read.
  EXPECT_EQ(testutil::WriteBytes(*a), current.bytes());
}

TEST(LightVersions, WaterRingVersionOneReadsOnlyTheMode) {
  struct Case {
    uint32_t version;
    bool settings;
  };
  // A newer version than the current one is read like the current one.
  for (Case c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.version);
    Wire wire;
    wire.Level(u"DS_WaterRingLight", c.version);
    // The seventh value, 600, is the rate, which gives 10.0.
    if (c.settings) wire.UInt(1).UInt(2).UInt(3).UInt(4).UInt(5).UInt(6).UInt(600).UInt(7).UInt(8);
    wire.Int(1).LightLevel(u"x.jpg", 9);
    auto light = ReadAs<DS_WaterRingLight>(wire.bytes());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->waterMode.value, 1);
    // Without settings, speed and persistence keep their defaults of 0 and 50, and the rate keeps
    // its 0.5.
    EXPECT_EQ(light->waterSpeed.value, c.settings ? 1u : 0u);
    EXPECT_EQ(light->persistence.value, c.settings ? 5u : 50u);
    EXPECT_FLOAT_EQ(light->dropsPerMinute.scaled, c.settings ? 10.0f : 0.5f);
    ExpectLink(light->picture, u"x.jpg", 9);
  }
  // Version 1 comes back at version 2 with every default setting.
  Wire old, current;
  // Version 1 holds only the mode before the base level.
  old.Level(u"DS_WaterRingLight", 1).Int(1).LightLevel(kModule, 5);
  current.Level(u"DS_WaterRingLight", 2)
      .UInt(0)
      .UInt(0)
      .UInt(0)
      .UInt(50)
      .UInt(50)
      .UInt(20)
      .UInt(30)
      .UInt(90)
      .UInt(50)
      .Int(1)
      .LightLevel(kModule, 5);
  auto light = ReadAs<DS_WaterRingLight>(old.bytes());
  ASSERT_TRUE(light);
  EXPECT_EQ(testutil::WriteBytes(*light), current.bytes());
}

TEST(LightVersions, FakeLakeVersionOneReadsOnlyTheBumpMapReference) {
  const ds_string guid = u"{00000000-1111-2222-3333-444444444444}";
  Wire old;
  // Version 1 holds only the GUID, the module and the flag.
  old.Level(u"FakeLake2D", 1).String(guid).String(u"m").Bool(false).LightLevel(kModule, 5);
  auto lake = ReadAs<FakeLake2D>(old.bytes());
  ASSERT_TRUE(lake);
  EXPECT_EQ(lake->bumpMapRef.guid.ToString(), guid);
  EXPECT_EQ(lake->bumpMapRef.moduleName, u"m");
  EXPECT_FALSE(lake->bumpMapRef.flag);
  // Height and colour keep the constructor's 25 and 0x408000.
  EXPECT_EQ(lake->lakeHeight.value, 25u);
  EXPECT_EQ(lake->tintColour.value, 0x408000u);

  Wire current;
  current.Level(u"FakeLake2D", 2)
      .UInt(100)
      .UInt(50)
      .UInt(25)
      .UInt(100)
      .UInt(31)
      .UInt(58)
      .UInt(25)
      .UInt(7)
      .Int(1)
      .ULong(0x408000)
      .String(guid)
      .String(u"m")
      .Bool(false)
      .LightLevel(kModule, 5);
  EXPECT_EQ(testutil::WriteBytes(*lake), current.bytes());
}

// Counts rebinds so the test can tell a read apart from a change.
struct CountingLight : DS_2D_Light {
  void RebindPicture() override { ++rebinds; }
  int rebinds = 0;
};

TEST(LightPicture, ChangesRebindButReadingDoesNot) {
  CountingLight light;
  Wire wire;
  wire.Link(u"other.jpg", 77);
  ResourceBuffer buffer(wire.bytes().data(), wire.bytes().size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive ar(reader, true);
  // Serialize at version 2 reads only the base level's fields, here just the link; these bytes
  // hold no level header.
  light.Serialize(ar, 2);
  ExpectLink(light.picture, u"other.jpg", 77);
  // Setting the link while reading does not rebind.
  EXPECT_EQ(light.rebinds, 0);

  // Program code that changes the link tells its controls: the undo record, then the light.
  light.picture.Set({u"new.jpg", 1});
  // Notify with a null source reaches both registered controls, and the light rebinds once.
  light.picture.Notify(nullptr);
  EXPECT_EQ(light.rebinds, 1);
  EXPECT_EQ(light.picture.undo.lastValue, (LinkKey{u"new.jpg", 1}));
  ASSERT_EQ(light.picture.Controls().size(), 2u);
  EXPECT_EQ(light.picture.Controls()[0], &light.picture.undo);
}

TEST(LightRegistryLookup, OnlyLightNamesAreFound) {
  for (const char16_t* name :
       {u"DS_SlideContainer", u"DS_WavesFX", u"ds_2d_light", u"FakeUnderwater"}) {
    // A slide class, a constructor class, a base name in the wrong case and a near-miss spelling
    // are each refused with FormatError.
    SCOPED_TRACE(doc::Utf8FromUtf16(name));
    Wire wire;
    wire.Level(name, 1);
    EXPECT_THROW(testutil::ReadBack<DS_2D_Light>(wire.bytes(), ReadLightItem), doc::FormatError);
  }
}

TEST(LightRegistryLookup, TruncatedLightFailsCleanly) {
  Wire wire;
  // Complete flame-light bytes. Every proper prefix, the empty one included, must throw
  // FormatError and so never read past the end.
  wire.Level(u"DS_FlameLight", 1)
      .Int(1)
      .Int(1)
      .UInt(0)
      .UInt(50)
      .Link(kModule, 62)
      .Link(kModule, 63)
      .UInt(50)
      .UInt(25)
      .UInt(88)
      .Link(u"fire.png", 7)
      .Link(kModule, 8)
      .LightLevel(u"pic.jpg", 5);
  const auto& full = wire.bytes();
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(testutil::ReadBack<DS_2D_Light>(cut, ReadLightItem), doc::FormatError) << n;
  }
}

}  // namespace
