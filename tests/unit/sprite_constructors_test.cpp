/*
 * Round-trip tests for the sprite constructor classes. Expected documents are built value by value
 * with testutil::Wire or Raw, compared with what WriteBytes produces, and read back through
 * ReadConstructorItem, which must build the most-derived class. A Kind table drives the same
 * checks over every sprite kind. Further tests hand-write older level versions, check that they
 * are read into current fields and rewritten at current versions, and cover defaults, Clone and
 * copy construction. Each document nests levels outermost first: a kind's own levels, then the
 * sprite level, the view level and the base level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <typeinfo>

#include "constructors/fish.h"
#include "constructors/flow.h"
#include "constructors/grass.h"
#include "constructors/objects_3d_in_2d.h"
#include "constructors/other_sprites.h"
#include "doc_test_util.h"

namespace {

using Levels = std::vector<std::pair<std::string, uint32_t>>;

// A scene whose picture is w x h pixels: constructors play in it.
struct ViewSize {
  // Sets the picture size a constructor reads from the scene's view; only the reference width and
  // height are set.
  ViewSize(int w, int h) {
    scene.view.referenceWidth = w;
    scene.view.referenceHeight = h;
  }
  DS_SceneState scene;
};

// Reads one constructor item; consumed must equal the buffer size, so trailing bytes the reader
// skipped count as a failure.
std::unique_ptr<DS_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  uint64_t consumed = 0;
  auto item = testutil::ReadBack<DS_ABObj_Constructor>(bytes, ReadConstructorItem, &consumed);
  EXPECT_EQ(consumed, bytes.size());
  return item;
}

template <class T>
std::unique_ptr<T> ReadAs(const std::vector<uint8_t>& bytes) {
  auto item = Read(bytes);
  // A wrong class records a failure and returns null. Ownership moves to the typed pointer only
  // after the cast succeeded, so the object is never deleted twice or leaked.
  auto* typed = dynamic_cast<T*>(item.get());
  EXPECT_NE(typed, nullptr);
  if (!typed) return nullptr;
  item.release();
  return std::unique_ptr<T>(typed);
}

Levels LevelsOf(const std::vector<uint8_t>& bytes) {
  // Collects each level's class name and version from the dump, in document order, outermost
  // first.
  Levels out;
  const doc::Json item = testutil::Dump(bytes, ReadConstructorItem);
  for (const auto& level : item["levels"])
    out.emplace_back(level["class"].get<std::string>(), level["version"].get<uint32_t>());
  return out;
}

// Non-default values in every field of the sprite level and the levels below it (the placement's
// pixel edges follow its fractions and the picture size, none here).
void FillSprite(DS_BaseSpriteProp& s) {
  s.name = u"Shoal";
  s.x0 = 0.125f;
  s.x1 = 0.875f;
  s.y0 = 0.25f;
  s.y1 = 0.75f;
  s.spareFlag = true;
  s.speed.value = 70;
  s.spriteCount.value = 7;
  s.spriteSize.value = 33;
  // Set through SetValue rather than a direct store so that the opacity derived from it follows:
  // 68 gives 81.
  s.transparency.SetValue(68);
  s.blend.value = 1;
  s.spriteColour.value = 0x00123456;
  s.alphaSpeed = 2.5f;
  s.alphaMin = 0.125f;
  s.alphaMax = 0.875f;
  s.scaleMin = 0.375f;
  s.scaleMax = 1.75f;
  // The image is named by resource number and library, the overlay by path and a 64-bit number;
  // both forms must survive the round trip.
  s.image = DS_ImageFileLink(39, u"common_res.dll");
  s.overlayImage = DS_ImageFileLink(u"/pictures/overlay.png", 1234567890123);
  s.spareCount = 4;
  s.spareRate = 0.75f;
  s.stripFrames = 20;
  s.stripRate = 15.0f;
  s.stripAnimated = true;
  s.textureSource = 1;
  s.flipVertical.value = 1;
  s.mirror.value = 2;
  s.stepOnFrameChange.value = 3;
}

void ExpectSpriteFilled(const DS_BaseSpriteProp& s) {
  EXPECT_EQ(s.name, u"Shoal");
  EXPECT_EQ((std::vector<float>{s.x0, s.x1, s.y0, s.y1}),
            (std::vector<float>{0.125f, 0.875f, 0.25f, 0.75f}));
  EXPECT_TRUE(s.spareFlag);
  EXPECT_EQ(s.speed.value, 70u);
  EXPECT_EQ(s.spriteCount.value, 7u);
  EXPECT_EQ(s.spriteSize.value, 33u);
  EXPECT_EQ(s.transparency.value, 68u);
  // Opacity is derived from transparency, not stored: -2.55 * 68 + 255 = 81.6, truncated to 81.
  EXPECT_EQ(s.opacity(), 81);
  EXPECT_EQ(s.blend.value, 1);
  EXPECT_EQ(s.spriteColour.value, 0x00123456u);
  EXPECT_EQ(s.alphaSpeed, 2.5f);
  EXPECT_EQ(s.alphaMin, 0.125f);
  EXPECT_EQ(s.alphaMax, 0.875f);
  EXPECT_EQ(s.scaleMin, 0.375f);
  EXPECT_EQ(s.scaleMax, 1.75f);
  EXPECT_EQ(s.image.Key(), (LinkKey{u"common_res.dll", 39}));
  EXPECT_EQ(s.overlayImage.Key(), (LinkKey{u"/pictures/overlay.png", 1234567890123}));
  EXPECT_EQ(s.spareCount, 4u);
  EXPECT_EQ(s.spareRate, 0.75f);
  EXPECT_EQ(s.stripFrames, 20u);
  EXPECT_EQ(s.stripRate, 15.0f);
  EXPECT_TRUE(s.stripAnimated);
  EXPECT_EQ(s.textureSource, 1);
  EXPECT_EQ(s.flipVertical.value, 1);
  EXPECT_EQ(s.mirror.value, 2);
  EXPECT_EQ(s.stepOnFrameChange.value, 3);
}

void FillStatObj(DS_StatObjConstructor& s) {
  s.objectRect.left.value = 10;
  s.objectRect.right.value = 110;
  s.objectRect.top.value = 20;
  s.objectRect.bottom.value = 70;
  s.objectRect.offsetX.value = 60;
  s.objectRect.offsetY.value = 45;
  s.rotationAngle.value = 30;
}

void ExpectStatObjFilled(const DS_StatObjConstructor& s) {
  const auto& r = s.objectRect;
  EXPECT_EQ((std::vector<int32_t>{r.left.value, r.right.value, r.top.value, r.bottom.value,
                                  r.offsetX.value, r.offsetY.value}),
            (std::vector<int32_t>{10, 110, 20, 70, 60, 45}));
  EXPECT_EQ(s.rotationAngle.value, 30u);
}

// The sprite level as FillSprite leaves it, at the current versions, written value by value.
void WireSpriteLevel(testutil::Wire& w) {
  // Order matters: the sprite level header, then the nested view level with six zero pixel edges,
  // the four fractions, spareFlag and the speed, then the base level holding the name.
  w.Level(u"DS_BaseSpriteProp", 6);
  w.Level(u"DS_ViewObjCtrl", 2).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
  w.Float(0.125f).Float(0.875f).Float(0.25f).Float(0.75f).Bool(true).UInt(70);
  w.Level(u"DS_ABObj_Constructor", 1).String(u"Shoal");
  // The sprite level's own fields follow after the nested levels: count, size, transparency, blend
  // and colour.
  w.UInt(7).UInt(33).UInt(68).Int(1).ULong(0x00123456);
  w.Float(2.5f).Float(0.125f).Float(0.875f).Float(0.375f).Float(1.75f);
  w.Link(u"common_res.dll", 39).Link(u"/pictures/overlay.png", 1234567890123);
  w.UInt(4).Float(0.75f).UInt(20).Float(15.0f).Bool(true);
  // Texture source, then flipVertical, mirror and stepOnFrameChange, as FillSprite set them.
  w.Int(1).Int(1).Int(2).Int(3);
}

// The static object's level with FillStatObj's values.
void WireStatObjLevel(testutil::Wire& w) {
  // Rect edges left, right, top, bottom, then offsets, then the rotation angle, in the order
  // ExpectStatObjFilled compares them.
  w.Level(u"DS_StatObjConstructor", 2).Int(10).Int(110).Int(20).Int(70).Int(60).Int(45).UInt(30);
}

// Every sprite kind: how to make one with non-default values of its own, how to check them, the
// levels in front of the sprite level, and those levels written value by value.
struct Kind {
  // Shown in SCOPED_TRACE so a failure names the kind.
  const char* name;
  // Builds an object with FillSprite's values plus the kind's own.
  std::function<std::unique_ptr<DS_BaseSpriteProp>()> make;
  std::function<void(const DS_BaseSpriteProp&)> check;
  // Class names and versions of the levels above the sprite level, outermost first.
  Levels head;
  std::function<void(testutil::Wire&)> wire;
};

template <class T>
std::unique_ptr<DS_BaseSpriteProp> Filled(const std::function<void(T&)>& own) {
  // FillSprite runs first, so a kind's own setter can override a sprite field.
  auto object = std::make_unique<T>();
  FillSprite(*object);
  own(*object);
  return object;
}

template <class T>
Kind MakeKind(const char* name, std::function<void(T&)> own, std::function<void(const T&)> check,
              Levels head, std::function<void(testutil::Wire&)> wire) {
  return {name, [own] { return Filled<T>(own); },
          [check](const DS_BaseSpriteProp& s) {
            // A check given the wrong class fails here instead of reading a mistyped object.
            const T* typed = dynamic_cast<const T*>(&s);
            ASSERT_NE(typed, nullptr);
            check(*typed);
          },
          std::move(head), std::move(wire)};
}

// Levels written in front of another kind's.
std::function<void(testutil::Wire&)> Before(const char16_t* level,
                                            std::function<void(testutil::Wire&)> rest) {
  // The outer level has version 1 and no fields of its own; rest then writes the inner level.
  return [level, rest](testutil::Wire& w) {
    w.Level(level, 1);
    rest(w);
  };
}

const std::function<void(testutil::Wire&)> kFishWire = [](testutil::Wire& w) {
  // Fish level version 1 with maxSpeedX 12.5 and maxSpeedY 7.25, matching FishKind.
  w.Level(u"DS_FishConstructor", 1).Float(12.5f).Float(7.25f);
};
const std::function<void(testutil::Wire&)> kFlowWire = [](testutil::Wire& w) {
  // Flow level version 3: angle 135, sway amount 4, sway rate 2, speed 250 and orientation 3,
  // matching FlowKind.
  w.Level(u"DS_FlowConstructor", 3).UInt(135).UInt(4).UInt(2).Float(250.0f).Int(3);
};

template <class T>
Kind FishKind(const char* name, Levels head, std::function<void(testutil::Wire&)> wire) {
  // Bird and ghost reuse the fish settings; their own level only wraps the fish level.
  return MakeKind<T>(
      name,
      [](T& f) {
        f.maxSpeedX = 12.5f;
        f.maxSpeedY = 7.25f;
      },
      [](const T& f) {
        EXPECT_EQ(f.maxSpeedX, 12.5f);
        EXPECT_EQ(f.maxSpeedY, 7.25f);
      },
      std::move(head), std::move(wire));
}

template <class T>
Kind FlowKind(const char* name, Levels head, std::function<void(testutil::Wire&)> wire) {
  // Rain reuses these flow settings the same way.
  return MakeKind<T>(
      name,
      [](T& f) {
        f.flowAngle.value = 135;
        f.swayAmount.value = 4;
        f.swayRate.value = 2;
        f.flowSpeed = 250.0f;
        f.orientation.value = 3;
      },
      [](const T& f) {
        EXPECT_EQ(f.flowAngle.value, 135u);
        EXPECT_EQ(f.swayAmount.value, 4u);
        EXPECT_EQ(f.swayRate.value, 2u);
        EXPECT_EQ(f.flowSpeed, 250.0f);
        EXPECT_EQ(f.orientation.value, 3);
      },
      std::move(head), std::move(wire));
}

std::vector<Kind> AllKinds() {
  const Levels fish = {{"DS_FishConstructor", 1}};
  const Levels flow = {{"DS_FlowConstructor", 3}};
  const Levels stat = {{"DS_StatObjConstructor", 2}};
  // A derived kind's head lists its own level before the levels of the class it wraps.
  auto after = [](Levels first, const Levels& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  // Sparkle and lightning set and check nothing of their own; their level is written with version
  // 1 and no fields.
  auto none = [](auto&) {};
  auto level = [](const char16_t* name) { return [name](testutil::Wire& w) { w.Level(name, 1); }; };
  return {
      FishKind<DS_FishConstructor>("fish", fish, kFishWire),
      FishKind<DS_BirdConstructor>("bird", after({{"DS_BirdConstructor", 1}}, fish),
                                   Before(u"DS_BirdConstructor", kFishWire)),
      FishKind<DS_GhostConstructor>("ghost", after({{"DS_GhostConstructor", 1}}, fish),
                                    Before(u"DS_GhostConstructor", kFishWire)),
      FlowKind<DS_FlowConstructor>("flow", flow, kFlowWire),
      FlowKind<DS_RainConstructor>("rain", after({{"DS_RainConstructor", 1}}, flow),
                                   Before(u"DS_RainConstructor", kFlowWire)),
      MakeKind<DS_GrassConstructor>(
          "grass", [](auto& g) { g.swayAngle = 5.5f; },
          [](const auto& g) { EXPECT_EQ(g.swayAngle, 5.5f); }, {{"DS_GrassConstructor", 1}},
          [](testutil::Wire& w) { w.Level(u"DS_GrassConstructor", 1).Float(5.5f); }),
      MakeKind<DS_GodRayConstructor>(
          "god ray", [](auto& g) { g.rayAngle.value = 95; },
          [](const auto& g) { EXPECT_EQ(g.rayAngle.value, 95u); }, {{"DS_GodRayConstructor", 1}},
          [](testutil::Wire& w) { w.Level(u"DS_GodRayConstructor", 1).UInt(95); }),
      MakeKind<DS_SparkleConstructor>("sparkle", none, none, {{"DS_SparkleConstructor", 1}},
                                      level(u"DS_SparkleConstructor")),
      MakeKind<DS_FogConstructor>(
          "fog",
          [](auto& f) {
            f.driftX = 15.0f;
            f.driftY = -3.0f;
          },
          [](const auto& f) {
            EXPECT_EQ(f.driftX, 15.0f);
            EXPECT_EQ(f.driftY, -3.0f);
          },
          {{"DS_FogConstructor", 1}},
          [](testutil::Wire& w) { w.Level(u"DS_FogConstructor", 1).Float(15.0f).Float(-3.0f); }),
      MakeKind<DS_LightingConstructor>("lightning", none, none, {{"DS_LightingConstructor", 1}},
                                       level(u"DS_LightingConstructor")),
      MakeKind<DS_StatObjConstructor>("static object", FillStatObj, ExpectStatObjFilled, stat,
                                      WireStatObjLevel),
      MakeKind<DS_FlowerConstructor>(
          "flower",
          [](auto& f) {
            FillStatObj(f);
            f.swayAngle = 2.5f;
          },
          [](const auto& f) {
            ExpectStatObjFilled(f);
            EXPECT_EQ(f.swayAngle, 2.5f);
          },
          after({{"DS_FlowerConstructor", 1}}, stat),
          [](testutil::Wire& w) {
            w.Level(u"DS_FlowerConstructor", 1).Float(2.5f);
            WireStatObjLevel(w);
          }),
  };
}

// Levels that close every sprite document, in this nesting order.
const Levels kSpriteTail = {
    {"DS_BaseSpriteProp", 6}, {"DS_ViewObjCtrl", 2}, {"DS_ABObj_Constructor", 1}};

TEST(SpriteConstructorsRoundTrip, EveryKindReadsBackThroughTheRegistry) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    testutil::Wire wire;
    // The kind's own levels come first, then the shared sprite level.
    kind.wire(wire);
    WireSpriteLevel(wire);
    const std::vector<uint8_t>& bytes = wire.bytes();
    auto original = kind.make();
    // Writing the filled object must produce these bytes exactly, which fixes both field order and
    // level versions.
    EXPECT_EQ(testutil::WriteBytes(*original), bytes);

    auto read = Read(bytes);
    ASSERT_NE(read, nullptr);
    const DS_ABObj_Constructor& readRef = *read;
    const DS_BaseSpriteProp& originalRef = *original;
    // The registry must build the most-derived class, not one of its bases.
    EXPECT_EQ(typeid(readRef), typeid(originalRef));
    auto* sprite = dynamic_cast<DS_BaseSpriteProp*>(read.get());
    ASSERT_NE(sprite, nullptr);
    ExpectSpriteFilled(*sprite);
    kind.check(*sprite);
    // Reading and writing again gives the same bytes, so nothing is lost or defaulted on the way.
    EXPECT_EQ(testutil::WriteBytes(*read), bytes);

    Levels expected = kind.head;
    expected.insert(expected.end(), kSpriteTail.begin(), kSpriteTail.end());
    EXPECT_EQ(LevelsOf(bytes), expected);

    // The dump read back as JSON gives the same document again.
    doc::Json root = {{"item", testutil::Dump(bytes, ReadConstructorItem)}};
    // A dump wrapped under the key "item" is read back through the JSON archive to check that the
    // dump carries every value.
    doc::JsonReadArchive json(root);
    auto fromJson = ReadConstructorItem(json, "item");
    ASSERT_NE(fromJson, nullptr);
    EXPECT_EQ(testutil::WriteBytes(*fromJson), bytes);
  }
}

TEST(SpriteConstructorsRoundTrip, SpriteLevelDumpsItsFieldsByName) {
  DS_FishConstructor fish;
  // levels[0] is the fish level, so levels[1] is the sprite level.
  const doc::Json sprite =
      testutil::Dump(testutil::WriteBytes(fish), ReadConstructorItem)["levels"][1];
  std::vector<std::string> keys;
  for (const auto& [key, value] : sprite.items()) keys.push_back(key);
  // Only the sprite level's own fields appear here; the placement, flag, speed and name sit in the
  // nested view and base levels.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "class",        "version",      "spriteCount",      "spriteSize",
                      "transparency", "blend",        "spriteColour",     "alphaSpeed",
                      "alphaMin",     "alphaMax",     "scaleMin",         "scaleMax",
                      "image",        "overlayImage", "spareCount",       "spareRate",
                      "stripFrames",  "stripRate",    "stripAnimated",    "textureSource",
                      "flipVertical", "mirror",       "stepOnFrameChange"}));
}

TEST(SpriteConstructorsRoundTrip, SwarmOf3DObjectsReadsBackAndRecomputesItsDrift) {
  DS_3D_in_2D_array_Constructor swarm;
  swarm.name = u"Leaves";
  swarm.objectCount.value = 12;
  swarm.meshRecord.resourceId = 7;
  swarm.meshRecord.library = u"common_res.dll";
  swarm.meshRecord.data = {1, 2, 3};
  swarm.textureRecord.name = u"/pictures/leaf.png";
  swarm.textureRecord.data = {9, 8};
  swarm.objectSize.value = 40;
  swarm.driftSpeed.value = 60;
  swarm.wobbleAmount.value = 5;
  swarm.wobbleChangeRate.value = 6;
  swarm.spinRate.value = 150;
  // Reading recomputes the vectors from the angle; a default object has drift (1, 0) and wobble
  // (0, -1).
  swarm.driftAngle = 270;  // stored directly: the vectors still belong to angle 0
  testutil::Wire wire;
  // The name is written twice, once in the swarm's own level and once in the base level.
  wire.Level(u"DS_3D_in_2D_array_Constructor", 1).String(u"Leaves").UInt(12);
  // Each record is written whole, resource number, library and data included.
  wire.Record(swarm.meshRecord).Record(swarm.textureRecord);
  wire.UInt(40).UInt(60).UInt(5).UInt(6).UInt(150).UInt(270);
  wire.Level(u"DS_ABObj_Constructor", 1).String(u"Leaves");
  const std::vector<uint8_t>& bytes = wire.bytes();
  EXPECT_EQ(testutil::WriteBytes(swarm), bytes);

  auto read = ReadAs<DS_3D_in_2D_array_Constructor>(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name, u"Leaves");
  EXPECT_EQ(read->objectCount.value, 12u);
  EXPECT_EQ(read->meshRecord.resourceId, 7);
  EXPECT_EQ(read->meshRecord.library, u"common_res.dll");
  EXPECT_EQ(read->meshRecord.data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(read->textureRecord.name, u"/pictures/leaf.png");
  EXPECT_EQ(read->textureRecord.data, (std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(read->objectSize.value, 40u);
  EXPECT_EQ(read->driftSpeed.value, 60u);
  EXPECT_EQ(read->wobbleAmount.value, 5u);
  EXPECT_EQ(read->wobbleChangeRate.value, 6u);
  EXPECT_EQ(read->spinRate.value, 150u);
  EXPECT_EQ(read->driftAngle, 270u);
  // Angle 270 gives drift (0, 1), down the screen, and wobble (1, 0).
  EXPECT_NEAR(read->driftDirection.x, 0.0f, 1e-6);
  EXPECT_NEAR(read->driftDirection.y, 1.0f, 1e-6);
  EXPECT_NEAR(read->wobbleDirection.x, 1.0f, 1e-6);
  EXPECT_NEAR(read->wobbleDirection.y, 0.0f, 1e-6);
  EXPECT_EQ(testutil::WriteBytes(*read), bytes);
  EXPECT_EQ(LevelsOf(bytes),
            (Levels{{"DS_3D_in_2D_array_Constructor", 1}, {"DS_ABObj_Constructor", 1}}));
}

TEST(SpriteConstructorsRoundTrip, SwarmNameIsTakenFromTheBaseLevel) {
  // A swarm document whose two levels carry different names, to see which one is kept.
  const auto bytes = testutil::WriteWith([](doc::Archive& ar) {
    doc::LevelScope level(ar, u"DS_3D_in_2D_array_Constructor", 1);
    ds_string early = u"early";
    // Fields are unnamed here, since only their order matters to the binary reader.
    ar.String(nullptr, early);
    uint32_t count = 3;
    ar.UInt(nullptr, count);
    ResRecord none;
    ar.Record(nullptr, none);
    ar.Record(nullptr, none);
    // In order: object size, drift speed, wobble amount, wobble change rate, spin rate and drift
    // angle.
    for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 90u}) ar.UInt(nullptr, v);
    // Opened inside the swarm level, so it is closed before it and nests in it.
    doc::LevelScope base(ar, u"DS_ABObj_Constructor", 1);
    ds_string late = u"late";
    ar.String(nullptr, late);
  });
  auto read = ReadAs<DS_3D_in_2D_array_Constructor>(bytes);
  ASSERT_NE(read, nullptr);
  // The base level is read after the swarm level, so its name replaces the one read earlier.
  EXPECT_EQ(read->name, u"late");
  EXPECT_EQ(read->objectCount.value, 3u);
  EXPECT_EQ(read->spinRate.value, 5u);
  EXPECT_EQ(read->driftAngle, 90u);
  EXPECT_NEAR(read->driftDirection.y, -1.0f, 1e-6);  // 90 drifts up the screen
}

// ---- Hand-written older levels ----

// Writes values without names, in the order given.
struct Raw {
  // Passes nullptr as every field name, since these documents are only read back by position.
  doc::Archive& ar;
  void UInt(uint32_t v) { ar.UInt(nullptr, v); }
  void ULong(uint32_t v) { ar.ULong(nullptr, v); }
  void Int(int32_t v) { ar.Int(nullptr, v); }
  void Float(float v) { ar.Float(nullptr, v); }
  void Bool(bool v) { ar.Bool(nullptr, v); }
  void String(ds_string v) { ar.String(nullptr, v); }
  void Int64(int64_t v) { ar.Int64(nullptr, v); }
  void Record(ResRecord v) { ar.Record(nullptr, v); }
};

// A legacy resource record in the common library with the given number and data.
ResRecord LegacyRecord(int32_t id, std::vector<uint8_t> data) {
  ResRecord r;
  r.resourceId = id;
  r.library = u"common_res.dll";
  r.data = std::move(data);
  return r;
}

// The two speeds differ so a test can tell which level's speed was kept.
constexpr uint32_t kViewSpeed = 60;
constexpr uint32_t kSpriteSpeed = 90;

void WriteViewLevel(doc::Archive& ar, uint32_t version) {
  doc::LevelScope level(ar, u"DS_ViewObjCtrl", version);
  Raw w{ar};
  // Pixel edges 0, 800, 0, 600 and two zero offsets; the test reads back only the right edge, 800.
  for (int32_t edge : {0, 800, 0, 600, 0, 0}) w.Int(edge);
  for (float f : {0.0f, 1.0f, 0.0f, 1.0f}) w.Float(f);
  w.Bool(false);
  // Version 1 of the view level stores no speed.
  if (version >= 2) w.UInt(kViewSpeed);
  // The base level nests inside the view level and carries the name.
  doc::LevelScope base(ar, u"DS_ABObj_Constructor", 1);
  w.String(u"Old sprites");
}

// A sprite level of any version: the view level first, then its own fields.
void WriteSpriteLevel(doc::Archive& ar, uint32_t version, uint32_t viewVersion) {
  // The sprite level opens before the view level is written, so the view level nests in it.
  doc::LevelScope level(ar, u"DS_BaseSpriteProp", version);
  WriteViewLevel(ar, viewVersion);
  Raw w{ar};
  w.UInt(3);  // count
  // Sprite levels before version 3 keep the speed themselves, after the view level's.
  if (version < 3) w.UInt(kSpriteSpeed);
  w.UInt(120);  // size
  w.UInt(68);   // transparency
  w.Int(0);     // blend
  w.ULong(0x00FFFFFF);
  for (float f : {10.0f, 0.0f, 1.0f, 0.5f, 1.0f}) w.Float(f);
  // Version 1 stores a count of two images plus one overlay as inline records; later versions
  // store links.
  if (version == 1) {
    w.ULong(2);
    w.Record(LegacyRecord(39, {1, 2}));
    w.Record(LegacyRecord(40, {3}));
    w.Record(LegacyRecord(41, {4, 5, 6}));
  } else {
    // The image link is a library and number; an empty name and 0 make an empty overlay link.
    w.String(u"common_res.dll");
    w.Int64(17);
    w.String(u"");
    w.Int64(0);
  }
  // Spare count 1, spare rate 0, then the strip frames, rate and animated flag.
  w.UInt(1);
  w.Float(0.0f);
  w.UInt(20);
  w.Float(15.0f);
  w.Bool(true);
  if (version == 1) {
    // Version 1 also stores two frame durations with their count.
    w.ULong(2);
    w.Float(0.25f);
    w.Float(0.5f);
  }
  if (version >= 4) w.Int(1);  // texture source
  if (version >= 5) {
    w.Int(1);  // flip
    w.Int(1);  // mirror
  }
  if (version >= 6) w.Int(1);  // step on frame change
}

std::vector<uint8_t> FishAround(uint32_t spriteVersion, uint32_t viewVersion) {
  return testutil::WriteWith([&](doc::Archive& ar) {
    doc::LevelScope level(ar, u"DS_FishConstructor", 1);
    // Two Raw temporaries write onto the same archive one after the other; order alone fixes which
    // speed is X and which Y.
    Raw{ar}.Float(70.0f);
    Raw{ar}.Float(40.0f);
    WriteSpriteLevel(ar, spriteVersion, viewVersion);
  });
}

TEST(SpriteConstructorsVersions, SpriteLevelReadsEachVersion) {
  struct Case {
    uint32_t version, viewVersion, speed;
    bool legacy;
    int32_t textureSource, flips, step;
  };
  // Case fields are the sprite version, view version, expected speed, legacy layout, texture
  // source, flips and step.
  const Case cases[] = {
      {1, 1, kSpriteSpeed, true, 0, 0, 0},   // speed and frames kept in the sprite level
      {2, 2, kSpriteSpeed, false, 0, 0, 0},  // the sprite level's speed comes last and wins
      {3, 2, kViewSpeed, false, 0, 0, 0},
      {3, 1, 50, false, 0, 0, 0},  // nobody stores a speed: the default stays
      {4, 2, kViewSpeed, false, 1, 0, 0},
      {5, 2, kViewSpeed, false, 1, 1, 0},
      {6, 2, kViewSpeed, false, 1, 1, 1},
      {7, 2, kViewSpeed, false, 1, 1, 1},  // newer than known: read as the newest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sprite level version " + std::to_string(c.version) + ", view level " +
                 std::to_string(c.viewVersion));
    auto fish = ReadAs<DS_FishConstructor>(FishAround(c.version, c.viewVersion));
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->maxSpeedX, 70.0f);
    EXPECT_EQ(fish->maxSpeedY, 40.0f);
    EXPECT_EQ(fish->name, u"Old sprites");
    // Reaching the view level's right edge, 800, shows the nested levels were read in place.
    EXPECT_EQ(fish->placement.right.value, 800);
    EXPECT_EQ(fish->speed.value, c.speed);
    EXPECT_EQ(fish->spriteCount.value, 3u);
    EXPECT_EQ(fish->spriteSize.value, 120u);
    // Transparency 68 in every version gives opacity 81.
    EXPECT_EQ(fish->opacity(), 81);
    EXPECT_EQ(fish->alphaSpeed, 10.0f);
    EXPECT_EQ(fish->scaleMin, 0.5f);
    EXPECT_EQ(fish->stripFrames, 20u);
    EXPECT_EQ(fish->stripRate, 15.0f);
    EXPECT_TRUE(fish->stripAnimated);
    EXPECT_EQ(fish->textureSource, c.textureSource);
    EXPECT_EQ(fish->flipVertical.value, c.flips);
    EXPECT_EQ(fish->mirror.value, c.flips);
    EXPECT_EQ(fish->stepOnFrameChange.value, c.step);
    // Version 1 records go into the legacy fields and leave the image link empty; later versions
    // fill the link and leave the legacy lists empty.
    if (c.legacy) {
      EXPECT_TRUE(fish->image.name.empty());
      ASSERT_EQ(fish->legacyImages.size(), 2u);
      EXPECT_EQ(fish->legacyImages[0].resourceId, 39);
      EXPECT_EQ(fish->legacyImages[1].data, (std::vector<uint8_t>{3}));
      EXPECT_EQ(fish->legacyOverlay.resourceId, 41);
      EXPECT_EQ(fish->legacyOverlay.data, (std::vector<uint8_t>{4, 5, 6}));
      EXPECT_EQ(fish->legacyDurations, (std::vector<float>{0.25f, 0.5f}));
    } else {
      EXPECT_EQ(fish->image.Key(), (LinkKey{u"common_res.dll", 17}));
      EXPECT_TRUE(fish->legacyImages.empty());
      EXPECT_TRUE(fish->legacyDurations.empty());
    }

    // Written back at the current versions, with the speed in the view level.
    const auto rewritten = testutil::WriteBytes(*fish);
    Levels expected = {{"DS_FishConstructor", 1}};
    expected.insert(expected.end(), kSpriteTail.begin(), kSpriteTail.end());
    EXPECT_EQ(LevelsOf(rewritten), expected);
    auto again = ReadAs<DS_FishConstructor>(rewritten);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->speed.value, c.speed);
    EXPECT_EQ(again->textureSource, c.textureSource);
  }
}

TEST(SpriteConstructorsVersions, FlowOrientationByVersion) {
  struct Case {
    const char16_t* outer;  // a rain level around the flow level, or none
    uint32_t flowVersion;
    bool writeOrientation;
    int32_t stored;
    int32_t expected;
    int32_t undoRecord;  // follows only a value stored with notification
  };
  // Without a rain level, a version 1 flow has orientation 0; version 2 maps any non-zero flag to
  // 1 through SetValue, so the undo record follows, and version 3 stores the value directly, so it
  // does not.
  const Case cases[] = {
      {nullptr, 1, false, 0, 0, 0},
      {u"DS_RainConstructor", 1, false, 0, 1, 1},  // the rain's default stays
      {nullptr, 2, true, 5, 1, 1},                 // any non-zero flag turns to the flow
      {u"DS_RainConstructor", 2, true, 0, 0, 0},
      {nullptr, 3, true, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flow version " + std::to_string(c.flowVersion) + (c.outer ? " in rain" : ""));
    const auto bytes = testutil::WriteWith([&](doc::Archive& ar) {
      std::optional<doc::LevelScope> rain;
      // With an outer rain level the registry builds a rain, whose own default orientation is 1.
      if (c.outer) rain.emplace(ar, c.outer, 1);
      doc::LevelScope level(ar, u"DS_FlowConstructor", c.flowVersion);
      Raw w{ar};
      w.UInt(90);
      w.UInt(4);
      w.UInt(2);
      w.Float(250.0f);
      if (c.writeOrientation) w.Int(c.stored);
      WriteSpriteLevel(ar, 6, 2);
    });
    auto flow = ReadAs<DS_FlowConstructor>(bytes);
    ASSERT_NE(flow, nullptr);
    // The constructed class follows the outermost level only.
    EXPECT_EQ(c.outer != nullptr, dynamic_cast<DS_RainConstructor*>(flow.get()) != nullptr);
    EXPECT_EQ(flow->flowAngle.value, 90u);
    EXPECT_EQ(flow->swayAmount.value, 4u);
    EXPECT_EQ(flow->swayRate.value, 2u);
    EXPECT_EQ(flow->flowSpeed, 250.0f);
    EXPECT_EQ(flow->spriteCount.value, 3u);
    EXPECT_EQ(flow->orientation.value, c.expected);
    EXPECT_EQ(flow->orientation.undo.lastValue, c.undoRecord);
    // The flow level is rewritten at version 3, one level down when a rain level wraps it.
    EXPECT_EQ(LevelsOf(testutil::WriteBytes(*flow))[c.outer ? 1 : 0],
              (std::pair<std::string, uint32_t>{"DS_FlowConstructor", 3}));
  }
}

TEST(SpriteConstructorsVersions, StaticObjectVersionOneKeepsFlipsInItsOwnLevel) {
  struct Case {
    bool flower;
    uint32_t statVersion, spriteVersion;
    int32_t flip, mirror;
  };
  // Version 1 of the static object keeps flip 7 and mirror 8 after its rotation angle; the sprite
  // level is read later, so its flips win when it has them.
  const Case cases[] = {
      {false, 1, 4, 7, 8},  // the sprite level of version 4 has no flips
      {false, 1, 6, 1, 1},  // the sprite level's flips come later and win
      {false, 2, 4, 0, 0},
      {true, 1, 4, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flower ? "flower, " : "") + "static object version " +
                 std::to_string(c.statVersion) + ", sprite level " +
                 std::to_string(c.spriteVersion));
    const auto bytes = testutil::WriteWith([&](doc::Archive& ar) {
      std::optional<doc::LevelScope> flower;
      if (c.flower) {
        // The flower level wraps the static object level and adds its sway angle first.
        flower.emplace(ar, u"DS_FlowerConstructor", 1);
        Raw{ar}.Float(2.5f);
      }
      doc::LevelScope level(ar, u"DS_StatObjConstructor", c.statVersion);
      Raw w{ar};
      for (int32_t v : {10, 110, 20, 70, 60, 45}) w.Int(v);
      w.UInt(30);
      // Version 2 dropped these two fields, so reading it leaves the flips at 0 unless the sprite
      // level sets them.
      if (c.statVersion == 1) {
        w.Int(7);
        w.Int(8);
      }
      WriteSpriteLevel(ar, c.spriteVersion, 2);
    });
    auto stat = ReadAs<DS_StatObjConstructor>(bytes);
    ASSERT_NE(stat, nullptr);
    ExpectStatObjFilled(*stat);
    EXPECT_EQ(stat->flipVertical.value, c.flip);
    EXPECT_EQ(stat->mirror.value, c.mirror);
    EXPECT_EQ(stat->spriteCount.value, 3u);
    if (c.flower) {
      auto* flower = dynamic_cast<DS_FlowerConstructor*>(stat.get());
      ASSERT_NE(flower, nullptr);
      EXPECT_EQ(flower->swayAngle, 2.5f);
    }
    const Levels levels = LevelsOf(testutil::WriteBytes(*stat));
    // Whatever was read, the static object level is rewritten at version 2.
    EXPECT_EQ(levels[c.flower ? 1 : 0],
              (std::pair<std::string, uint32_t>{"DS_StatObjConstructor", 2}));
  }
}

// ---- Defaults ----

TEST(SpriteConstructorsDefaults, KindsStartFromTheirOwnSettings) {
  DS_FishConstructor fish;
  EXPECT_EQ(fish.spriteCount.value, 1u);
  EXPECT_EQ(fish.transparency.value, 0u);
  // Opacity follows transparency: 0 gives 255, and 50 gives 127.5, truncated to 127.
  EXPECT_EQ(fish.opacity(), 255);
  EXPECT_EQ(fish.spriteColour.value, 0xFFFFFFu);
  EXPECT_EQ(fish.speed.value, 50u);
  EXPECT_EQ(fish.spareCount, 1u);
  EXPECT_EQ(fish.stripFrames, 1u);
  EXPECT_EQ(fish.alphaMax, 1.0f);
  EXPECT_EQ(fish.scaleMin, 1.0f);
  EXPECT_EQ(fish.maxSpeedX, 80.0f);
  EXPECT_EQ(fish.maxSpeedY, 50.0f);
  EXPECT_FALSE(fish.spareFlag);

  DS_GhostConstructor ghost;
  EXPECT_EQ(ghost.maxSpeedX, 50.0f);
  EXPECT_EQ(ghost.maxSpeedY, 50.0f);
  EXPECT_EQ(ghost.alphaSpeed, 0.66f);
  EXPECT_EQ(ghost.transparency.value, 50u);
  EXPECT_EQ(ghost.opacity(), 127);

  DS_FogConstructor fog;
  EXPECT_EQ(fog.driftX, 40.0f);
  EXPECT_EQ(fog.driftY, 40.0f);
  EXPECT_EQ(fog.alphaMin, 0.2f);
  EXPECT_EQ(fog.opacity(), 127);

  DS_LightingConstructor lightning;
  EXPECT_EQ(lightning.blend.value, 1);
  EXPECT_TRUE(lightning.spareFlag);
  EXPECT_TRUE(DS_SparkleConstructor().spareFlag);
  EXPECT_EQ(DS_GodRayConstructor().rayAngle.value, 80u);
  EXPECT_EQ(DS_GrassConstructor().swayAngle, 3.0f);
  EXPECT_EQ(DS_FlowerConstructor().swayAngle, 1.5f);

  DS_3D_in_2D_array_Constructor swarm;
  EXPECT_EQ(swarm.driftSpeed.value, 50u);
  EXPECT_EQ(swarm.spinRate.value, 100u);
  EXPECT_NEAR(swarm.driftDirection.x, 1.0f, 1e-6);
  EXPECT_NEAR(swarm.driftDirection.y, 0.0f, 1e-6);
  EXPECT_NEAR(swarm.wobbleDirection.x, 0.0f, 1e-6);
  // Angle 0 gives drift (1, 0) and wobble (0, -1).
  EXPECT_NEAR(swarm.wobbleDirection.y, -1.0f, 1e-6);
}

TEST(SpriteConstructorsDefaults, StaticObjectStartsAtThePictureCentre) {
  ViewSize size(800, 601);
  // Centred offsets are the halves of the picture size: 800 / 2 = 400, and 601 / 2 truncates to
  // 300.
  DS_FlowerConstructor flower(&size.scene.view);
  EXPECT_EQ(flower.objectRect.offsetX.value, 400);
  EXPECT_EQ(flower.objectRect.offsetY.value, 300);
  EXPECT_EQ(flower.objectRect.right.value, 0);
  EXPECT_EQ(flower.objectRotation, math::Matrix{});
}

TEST(SpriteConstructorsDefaults, StaticObjectWithoutAPictureStartsAtTheOrigin) {
  // With no view to size against, the offsets stay at zero.
  DS_FlowerConstructor flower;
  EXPECT_EQ(flower.objectRect.offsetX.value, 0);
  EXPECT_EQ(flower.objectRect.offsetY.value, 0);
}

TEST(SpriteConstructorsDefaults, RainFallsStraightDown) {
  DS_RainConstructor rain;
  EXPECT_EQ(rain.flowAngle.value, 270u);
  EXPECT_EQ(rain.flowSpeed, 2000.0f);
  EXPECT_EQ(rain.orientation.value, 1);
  EXPECT_EQ(rain.scaleMin, 0.5f);
  EXPECT_EQ(rain.scaleMax, 1.0f);
  // Angle 270 at speed 2000 points straight down, so y is +2000.
  EXPECT_NEAR(rain.direction.x, 0.0f, 1e-3);
  EXPECT_NEAR(rain.direction.y, 2000.0f, 1e-3);
  // The streak turn is a quarter turn back: (1, 0) goes to (0, -1).
  EXPECT_NEAR(rain.streakRotation.m[0][0], 0.0f, 1e-6);
  EXPECT_NEAR(rain.streakRotation.m[0][1], -1.0f, 1e-6);
  EXPECT_NEAR(rain.streakRotation.m[1][0], 1.0f, 1e-6);
}

// ---- Copies ----

TEST(SpriteConstructorsClone, EveryKindClonesItselfWithAllSettings) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto original = kind.make();
    // Clone must give the most-derived class, the same settings and the same bytes.
    std::unique_ptr<DS_BaseSpriteProp> copy(original->Clone());
    ASSERT_NE(copy, nullptr);
    const DS_BaseSpriteProp& copyRef = *copy;
    const DS_BaseSpriteProp& originalRef = *original;
    EXPECT_EQ(typeid(copyRef), typeid(originalRef));
    ExpectSpriteFilled(*copy);
    kind.check(*copy);
    EXPECT_EQ(testutil::WriteBytes(*copy), testutil::WriteBytes(*original));
  }
}

TEST(SpriteConstructorsClone, CopyKeepsLegacyDataAndGetsFreshControls) {
  struct Counter : MediaControl {
    // A local Counter that counts calls and ignores the sender.
    void OnParamChanged(MediaControl*) override { ++calls; }
    int calls = 0;
  } counter;
  DS_GhostConstructor ghost;
  ghost.legacyImages = {LegacyRecord(39, {1, 2})};
  ghost.legacyOverlay = LegacyRecord(41, {3});
  ghost.legacyDurations = {0.5f};
  ghost.spriteCount.AddControl(&counter);

  std::unique_ptr<DS_GhostConstructor> copy(ghost.Clone());
  ASSERT_EQ(copy->legacyImages.size(), 1u);
  EXPECT_EQ(copy->legacyImages[0].data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(copy->legacyOverlay.resourceId, 41);
  EXPECT_EQ(copy->legacyDurations, (std::vector<float>{0.5f}));
  EXPECT_EQ(copy->opacity(), 127);
  // The Counter was added to the original, so changes on the copy must not reach it.
  copy->spriteCount.SetValue(9);
  copy->transparency.SetValue(100);
  EXPECT_EQ(counter.calls, 0);
  // The copy's opacity follows its own transparency, 100 giving 0, while the original stays at
  // 127.
  EXPECT_EQ(copy->opacity(), 0);
  EXPECT_EQ(ghost.opacity(), 127);
  ghost.spriteCount.RemoveControl(&counter);
}

TEST(SpriteConstructorsClone, FlowCopyComputesItsDirectionAndKeepsItsOwnBinding) {
  struct Case {
    uint32_t angle;
    float speed;
    float dx, dy, ax, ay;
  };
  // Angle 0 gives direction (speed, 0) and across (0, 1); angle 90 gives (0, -speed) and across
  // (1, 0); 450 turns like 90.
  const Case cases[] = {
      {0, 100.0f, 100.0f, 0.0f, 0.0f, 1.0f},
      {90, 250.0f, 0.0f, -250.0f, 1.0f, 0.0f},
      {270, 2000.0f, 0.0f, 2000.0f, -1.0f, 0.0f},
      {450, 250.0f, 0.0f, -250.0f, 1.0f, 0.0f},  // the turn is periodic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("angle " + std::to_string(c.angle));
    DS_FlowConstructor flow;
    flow.flowAngle.value = c.angle;
    flow.flowSpeed = c.speed;
    flow.swayAmount.value = 4;
    flow.swayRate.value = 2;
    // Read from a document, the direction is left for the copy to compute.
    auto read = ReadAs<DS_FlowConstructor>(testutil::WriteBytes(flow));
    ASSERT_NE(read, nullptr);
    std::unique_ptr<DS_FlowConstructor> copy(read->Clone());
    EXPECT_NEAR(copy->direction.x, c.dx, 1e-3);
    EXPECT_NEAR(copy->direction.y, c.dy, 1e-3);
    EXPECT_NEAR(copy->across.x, c.ax, 1e-6);
    EXPECT_NEAR(copy->across.y, c.ay, 1e-6);
    // Sway amount 4 and sway rate 2 give a sway of 12 and a frequency of 0.5.
    EXPECT_EQ(copy->sway(), 12.0f);
    EXPECT_EQ(copy->swayFrequency(), 0.5f);
  }

  DS_FlowConstructor flow;
  // Stored directly, so the direction does not follow until the angle changes through SetValue.
  flow.flowSpeed = 250.0f;
  std::unique_ptr<DS_FlowConstructor> copy(flow.Clone());
  // The copy's own angle binding recomputes its direction with speed 250: angle 180 gives x =
  // -250.
  copy->flowAngle.SetValue(180);
  EXPECT_NEAR(copy->direction.x, -250.0f, 1e-3);
  EXPECT_NEAR(flow.direction.x, 0.0f, 1e-6);  // still the default speed 0's direction
  // The original's binding recomputes only the original; the copy stays pointing left.
  flow.flowAngle.SetValue(90);
  EXPECT_NEAR(flow.direction.y, -250.0f, 1e-3);
  EXPECT_NEAR(copy->direction.x, -250.0f, 1e-3);
}

TEST(SpriteConstructorsClone, SwarmCopyKeepsRecordsAndDerivedVectors) {
  DS_3D_in_2D_array_Constructor swarm;
  swarm.name = u"Leaves";
  swarm.meshRecord.data = {1, 2};
  swarm.objectCount.value = 4;
  swarm.driftAngle = 180;
  // Called by hand because driftAngle was stored directly: angle 180 gives drift (-1, 0) and
  // wobble (0, 1).
  swarm.UpdateDriftVectors();
  // The copy constructor carries over the derived vectors as well as the records and settings.
  DS_3D_in_2D_array_Constructor copy(swarm);
  EXPECT_EQ(copy.name, u"Leaves");
  EXPECT_EQ(copy.meshRecord.data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(copy.objectCount.value, 4u);
  EXPECT_NEAR(copy.driftDirection.x, -1.0f, 1e-6);
  EXPECT_NEAR(copy.wobbleDirection.y, 1.0f, 1e-6);
}

}  // namespace
