/*
 * Tests five constructor classes (butterfly, clock, waves, light and background copy) against the
 * document format and their own behaviour. The Make* builders set fields away from their defaults,
 * so a field lost anywhere shows up in ExpectEqual. RoundTrip writes bytes, reads them back
 * through the ReadConstructorItem registry, and rebuilds them from a JSON dump; both results must
 * write the same bytes again. Further tests cover defaults, clock placement from the picture size,
 * wave direction from angle and flip, which fields notify attached controls while reading, and
 * clones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "animation/butterfly.h"
#include "animation/clock.h"
#include "doc_test_util.h"
#include "effects/light_effects.h"
#include "effects/waves.h"

namespace {

// A scene whose picture is w x h pixels: constructors play in it.
struct ViewSize {
  // Only the reference size is set; the rest of the scene keeps its defaults.
  ViewSize(int w, int h) {
    scene.view.referenceWidth = w;
    scene.view.referenceHeight = h;
  }
  DS_SceneState scene;
};

// Counts the notifications a parameter sends.
struct Counter : MediaControl {
  // Registers in its constructor and unregisters in its destructor, so it must not outlive the
  // parameter; the tests declare it after the object it watches, so it is destroyed first.
  explicit Counter(MediaParam& p) : param(p) { param.AddControl(this); }
  ~Counter() override { param.RemoveControl(this); }
  void OnParamChanged(MediaControl*) override { ++calls; }
  MediaParam& param;
  int calls = 0;
};

// Reads bytes written by an item's Write into an existing object, so that controls can watch
// its parameters while it reads.
template <class T>
void ReadInto(const std::vector<uint8_t>& bytes, T& object) {
  // Reads the header for name and version, passes that version to Serialize, then closes the
  // level; the final check needs every byte consumed, so a field that is written but not read
  // fails here.
  ResourceBuffer buffer(bytes.data(), bytes.size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive ar(reader, true);
  ds_string name;
  uint32_t version = 0;
  ar.Header(name, version);
  object.Serialize(ar, version);
  ar.EndLevel();
  EXPECT_EQ(buffer.Offset(), bytes.size());
}

LinkKey Key(const char16_t* name, int64_t id) { return {name, id}; }

// Every value differs from the effect defaults checked below (speed 25 or 40, useScene 0,
// brushFlag true, empty brushName), so a dropped field would read back as a default.
void SetFx(DS_FX_Constructor& fx) {
  fx.name = u"Wave brush";
  fx.speed.value = 17;
  fx.useScene.value = 1;
  fx.effectLink.Set(Key(u"C:/fx/custom.fxo", 1322323587));
  fx.brushName = u"brush one";
  fx.brushFlag = false;
}

void Set3D(DS_3D_Obj_Ctrl& o) {
  o.name = u"Monarch butterfly";
  o.speed.value = 80;
  // Negated so that it differs from the default, whatever that default is.
  o.spareFlag = !o.spareFlag;
  o.x0 = 0.25f;
  o.y1 = 0.5f;
  o.count.value = 3;
  o.size.value = 175;
  o.texture.Set(Key(u"C:/pics/wing.png", 1322323587));
  o.mesh.Set(Key(u"common_res.dll", 90));
}

std::unique_ptr<DS_ButterflyConstructor> MakeButterfly() {
  auto b = std::make_unique<DS_ButterflyConstructor>();
  Set3D(*b);
  // A negative id checks that the sign survives the trip.
  b->bodyTexture.Set(Key(u"C:/pics/body.png", -5));
  b->bodyMesh.Set(Key(u"common_res.dll", 91));
  b->reservedA.value = 7;
  // 4000000000 is above the signed 32-bit range, so it comes back unchanged only if the field
  // stays unsigned end to end.
  b->reservedB.value = 4000000000u;
  return b;
}

std::unique_ptr<DS_ClockConstructor> MakeClock() {
  auto c = std::make_unique<DS_ClockConstructor>();
  Set3D(*c);
  // A negative left edge, and offsets inside the area.
  c->area.left.value = -10;
  c->area.right.value = 300;
  c->area.top.value = 20;
  c->area.bottom.value = 330;
  c->area.offsetX.value = 145;
  c->area.offsetY.value = 175;
  c->handsTexture.Set(Key(u"C:/pics/hands.png", 12));
  return c;
}

std::unique_ptr<DS_WavesFX> MakeWaves() {
  auto w = std::make_unique<DS_WavesFX>();
  SetFx(*w);
  w->amplitude.value = 100;
  w->wavelength.value = 30;
  w->angle.value = 90;
  w->flip.value = 1;
  return w;
}

std::unique_ptr<DS_LightFX> MakeLight() {
  auto l = std::make_unique<DS_LightFX>();
  SetFx(*l);
  l->amount.value = 65;
  // A negative mode checks the sign of a signed field.
  l->mode.value = -1;
  return l;
}

std::unique_ptr<DS_BackgroundCopy> MakeCopy() {
  auto c = std::make_unique<DS_BackgroundCopy>();
  SetFx(*c);
  c->area.left.value = 1;
  c->area.right.value = 2;
  c->area.top.value = 3;
  c->area.bottom.value = 4;
  c->area.offsetX.value = 64;
  c->area.offsetY.value = -32;
  c->shiftY.value = 1;
  c->shiftX.value = -3;
  return c;
}

// x1 and y0 are compared too, although Set3D leaves them at their defaults.
void Expect3DEqual(const DS_3D_Obj_Ctrl& a, const DS_3D_Obj_Ctrl& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.speed.value, b.speed.value);
  EXPECT_EQ(a.spareFlag, b.spareFlag);
  EXPECT_EQ(a.x0, b.x0);
  EXPECT_EQ(a.x1, b.x1);
  EXPECT_EQ(a.y0, b.y0);
  EXPECT_EQ(a.y1, b.y1);
  EXPECT_EQ(a.count.value, b.count.value);
  EXPECT_EQ(a.size.value, b.size.value);
  EXPECT_EQ(a.texture.Key(), b.texture.Key());
  EXPECT_EQ(a.mesh.Key(), b.mesh.Key());
}

void ExpectFxEqual(const DS_FX_Constructor& a, const DS_FX_Constructor& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.speed.value, b.speed.value);
  EXPECT_EQ(a.useScene.value, b.useScene.value);
  EXPECT_EQ(a.effectLink.Key(), b.effectLink.Key());
  // Not set by SetFx: each new effect makes its own GUID, so this checks that the written GUID
  // replaces the reader's own.
  EXPECT_EQ(a.brushGuid, b.brushGuid);
  EXPECT_EQ(a.brushName, b.brushName);
  EXPECT_EQ(a.brushFlag, b.brushFlag);
}

void ExpectSameArea(const MediaRectangle& a, const MediaRectangle& b) {
  EXPECT_EQ(a.left.value, b.left.value);
  EXPECT_EQ(a.right.value, b.right.value);
  EXPECT_EQ(a.top.value, b.top.value);
  EXPECT_EQ(a.bottom.value, b.bottom.value);
  EXPECT_EQ(a.offsetX.value, b.offsetX.value);
  EXPECT_EQ(a.offsetY.value, b.offsetY.value);
}

// Every field of one class compared between two objects of it.
template <class T>
void ExpectEqual(const T& a, const T& b);

template <>
void ExpectEqual(const DS_ButterflyConstructor& a, const DS_ButterflyConstructor& b) {
  Expect3DEqual(a, b);
  EXPECT_EQ(a.bodyTexture.Key(), b.bodyTexture.Key());
  EXPECT_EQ(a.bodyMesh.Key(), b.bodyMesh.Key());
  EXPECT_EQ(a.reservedA.value, b.reservedA.value);
  EXPECT_EQ(a.reservedB.value, b.reservedB.value);
}

template <>
void ExpectEqual(const DS_ClockConstructor& a, const DS_ClockConstructor& b) {
  Expect3DEqual(a, b);
  ExpectSameArea(a.area, b.area);
  EXPECT_EQ(a.handsTexture.Key(), b.handsTexture.Key());
}

template <>
void ExpectEqual(const DS_WavesFX& a, const DS_WavesFX& b) {
  ExpectFxEqual(a, b);
  EXPECT_EQ(a.amplitude.value, b.amplitude.value);
  EXPECT_EQ(a.wavelength.value, b.wavelength.value);
  EXPECT_EQ(a.angle.value, b.angle.value);
  EXPECT_EQ(a.flip.value, b.flip.value);
}

template <>
void ExpectEqual(const DS_LightFX& a, const DS_LightFX& b) {
  ExpectFxEqual(a, b);
  EXPECT_EQ(a.amount.value, b.amount.value);
  EXPECT_EQ(a.mode.value, b.mode.value);
}

template <>
void ExpectEqual(const DS_BackgroundCopy& a, const DS_BackgroundCopy& b) {
  ExpectFxEqual(a, b);
  ExpectSameArea(a.area, b.area);
  EXPECT_EQ(a.shiftY.value, b.shiftY.value);
  EXPECT_EQ(a.shiftX.value, b.shiftX.value);
}

// Writes the item, reads it back through the registry and compares every field; the read item,
// and the item packed back from the dump, must also write exactly the same bytes.
template <class T>
void RoundTrip(T& original) {
  // Names the class in any failure message.
  SCOPED_TRACE(doc::Utf8FromUtf16(T::kClassName));
  const std::vector<uint8_t> bytes = testutil::WriteBytes(original);
  uint64_t consumed = 0;
  // Read as the base type, so the registry must choose the class from the bytes alone; consumed
  // must equal the whole length.
  auto read = testutil::ReadBack<DS_ABObj_Constructor>(bytes, ReadConstructorItem, &consumed);
  EXPECT_EQ(consumed, bytes.size());
  // A null cast means the registry built a different class.
  auto* typed = dynamic_cast<T*>(read.get());
  ASSERT_NE(typed, nullptr);
  ExpectEqual(*typed, original);
  EXPECT_EQ(testutil::WriteBytes(*typed), bytes);

  // The dump is put under "item" and read back through a JSON archive by the same registry
  // function; writing that object must give the original bytes.
  const doc::Json root = {{"item", testutil::Dump(bytes, ReadConstructorItem)}};
  doc::JsonReadArchive json(root);
  auto packed = ReadConstructorItem(json, "item");
  EXPECT_EQ(testutil::WriteBytes(*packed), bytes);
}

TEST(AnimationEffectsDocument, EveryClassReadsBackThroughTheRegistry) {
  RoundTrip(*MakeButterfly());
  RoundTrip(*MakeClock());
  RoundTrip(*MakeWaves());
  RoundTrip(*MakeLight());
  RoundTrip(*MakeCopy());
}

TEST(AnimationEffectsDocument, LevelsAndFieldNamesOfTheDump) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, std::vector<std::string>>> levels;
  };
  const std::vector<std::string> view = {"placement", "x0", "x1", "y0", "y1", "spareFlag", "speed"};
  const std::vector<std::string> object3d = {"count", "size", "texture", "mesh"};
  const std::vector<std::string> fx = {"speed",     "useScene",  "brushGuid",
                                       "brushName", "brushFlag", "effectLink"};
  const std::vector<std::string> named = {"name"};
  // Levels run from the most derived class down to DS_ABObj_Constructor, each with its field names
  // in the order the dump lists them.
  const Case cases[] = {
      {testutil::WriteBytes(*MakeButterfly()),
       {{"DS_ButterflyConstructor", {"bodyTexture", "bodyMesh", "reservedA", "reservedB"}},
        {"DS_3D_Obj_Ctrl", object3d},
        {"DS_ViewObjCtrl", view},
        {"DS_ABObj_Constructor", named}}},
      {testutil::WriteBytes(*MakeClock()),
       {{"DS_ClockConstructor", {"area", "handsTexture"}},
        {"DS_3D_Obj_Ctrl", object3d},
        {"DS_ViewObjCtrl", view},
        {"DS_ABObj_Constructor", named}}},
      {testutil::WriteBytes(*MakeWaves()),
       {{"DS_WavesFX", {"amplitude", "wavelength", "angle", "flip"}},
        {"DS_FX_Constructor", fx},
        {"DS_ABObj_Constructor", named}}},
      {testutil::WriteBytes(*MakeLight()),
       {{"DS_LightFX", {"amount", "mode"}}, {"DS_FX_Constructor", fx}, {"DS_ABObj_Constructor", named}}},
      {testutil::WriteBytes(*MakeCopy()),
       {{"DS_BackgroundCopy", {"area", "shiftY", "shiftX"}},
        {"DS_FX_Constructor", fx},
        {"DS_ABObj_Constructor", named}}},
  };
  for (const Case& c : cases) {
    const doc::Json item = testutil::Dump(c.bytes, ReadConstructorItem);
    const doc::Json& levels = item["levels"];
    SCOPED_TRACE(levels.dump());
    ASSERT_EQ(levels.size(), c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(levels[i]["class"], c.levels[i].first);
      // Every level is version 1 except DS_ViewObjCtrl, which is version 2.
      EXPECT_EQ(levels[i]["version"], c.levels[i].first == "DS_ViewObjCtrl" ? 2 : 1);
      std::vector<std::string> keys;
      // class and version describe the level; every other key is a field.
      for (const auto& [key, value] : levels[i].items())
        if (key != "class" && key != "version") keys.push_back(key);
      EXPECT_EQ(keys, c.levels[i].second);
    }
  }
  // Values as the dump shows them: links as name and id, GUIDs in registry form.
  auto waves = MakeWaves();
  const doc::Json fxLevel =
      testutil::Dump(testutil::WriteBytes(*waves), ReadConstructorItem)["levels"][1];
  EXPECT_EQ(fxLevel["brushGuid"], doc::Utf8FromUtf16(waves->brushGuid.ToString()));
  EXPECT_EQ(fxLevel["effectLink"]["name"], "C:/fx/custom.fxo");
  EXPECT_EQ(fxLevel["effectLink"]["id"], 1322323587);
}

TEST(AnimationEffectsDefaults, NewObjectsCarryTheirOwnDefaults) {
  // A default-built key stands for no link.
  const LinkKey empty{};
  DS_ButterflyConstructor butterfly;
  EXPECT_EQ(butterfly.bodyTexture.Key(), Key(u"common_res.dll", 6));
  EXPECT_EQ(butterfly.bodyMesh.Key(), Key(u"common_res.dll", 68));
  EXPECT_EQ(butterfly.mesh.Key(), Key(u"common_res.dll", 69));
  EXPECT_EQ(butterfly.texture.Key(), empty);
  EXPECT_EQ(butterfly.size.value, 100u);
  // The undo record starts at the initial value.
  EXPECT_EQ(butterfly.size.undo.lastValue, 100u);
  EXPECT_EQ(butterfly.count.value, 1u);
  EXPECT_TRUE(butterfly.spareFlag);
  EXPECT_EQ(butterfly.reservedA.value, 50u);
  EXPECT_EQ(butterfly.reservedB.value, 50u);
  EXPECT_EQ(butterfly.speed.value, 50u);

  DS_WavesFX waves;
  EXPECT_EQ(waves.speed.value, 25u);
  EXPECT_FLOAT_EQ(waves.speed.scaled, 25.0f);
  EXPECT_EQ(waves.effectLink.Key(), Key(u"common_res.dll", 77));
  // Scaled values derive from the default value 50: amplitude 50 × 0.00025 = 0.0125 and wavelength
  // 50 × 0.0005 + 0.001 = 0.026.
  EXPECT_FLOAT_EQ(waves.amplitude.scaled, 50 * 0.00025f);
  EXPECT_FLOAT_EQ(waves.wavelength.scaled, 50 * 0.0005f + 0.001f);
  EXPECT_EQ(waves.useScene.value, 0);
  EXPECT_TRUE(waves.brushFlag);
  EXPECT_TRUE(waves.brushName.empty());

  DS_LightFX light;
  EXPECT_EQ(light.speed.value, 40u);
  EXPECT_FLOAT_EQ(light.speed.scaled, 40.0f);
  EXPECT_FLOAT_EQ(light.amount.scaled, 0.4f);
  EXPECT_EQ(light.mode.value, 0);
  EXPECT_EQ(light.effectLink.Key(), Key(u"common_res.dll", 76));

  DS_BackgroundCopy copy;
  EXPECT_EQ(copy.speed.value, 0u);
  EXPECT_EQ(copy.effectLink.Key(), Key(u"common_res.dll", 75));
  EXPECT_EQ(copy.area.offsetX.value, 0);

  // Every new effect gets a brush of its own.
  EXPECT_NE(waves.brushGuid, light.brushGuid);
  // No two new effects share a brush GUID.
  EXPECT_NE(light.brushGuid, copy.brushGuid);
}

TEST(AnimationEffectsDefaults, NewClockStandsInTheMiddleOfThePicture) {
  struct Case {
    int w, h;
    int32_t cx, cy, left, right, top, bottom;
  };
  // Centre at half the size, rounded down for odd sizes (801 × 601 gives 400, 300), and an area
  // 400 wide and high around it: 1920 × 1080 gives left 760, right 1160, top 340, bottom 740. A
  // size of 0 × 0 gives ±200 around the origin.
  const Case cases[] = {
      {1920, 1080, 960, 540, 760, 1160, 340, 740},
      {0, 0, 0, 0, -200, 200, -200, 200},  // before any picture is known
      {801, 601, 400, 300, 200, 600, 100, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ViewSize size(c.w, c.h);
    // The clock is given the view so that it can place itself from the reference size.
    DS_ClockConstructor clock(&size.scene.view);
    EXPECT_EQ(clock.size.value, 400u);
    EXPECT_EQ(clock.texture.Key(), Key(u"common_res.dll", 71));
    EXPECT_EQ(clock.mesh.Key(), Key(u"common_res.dll", 70));
    EXPECT_EQ(clock.handsTexture.Key(), Key(u"common_res.dll", 72));
    EXPECT_EQ(clock.PlacementDrawFlag(), 1);
    EXPECT_EQ(clock.area.offsetX.value, c.cx);
    EXPECT_EQ(clock.area.offsetY.value, c.cy);
    EXPECT_EQ(clock.area.left.value, c.left);
    EXPECT_EQ(clock.area.right.value, c.right);
    EXPECT_EQ(clock.area.top.value, c.top);
    EXPECT_EQ(clock.area.bottom.value, c.bottom);
  }
}

TEST(AnimationEffectsDefaults, ClockQuadIsItsArea) {
  ViewSize size(800, 600);
  auto clock = MakeClock();
  // Four vertices of five floats each: x, y, a third value of 1, then two texture coordinates.
  float quad[20];
  clock->GetPlacementQuad(quad);
  // From MakeClock's area (left -10, right 300, top 20, bottom 330), the order is left-bottom,
  // left-top, right-bottom, right-top.
  const float expected[4][2] = {{-10, 330}, {-10, 20}, {300, 330}, {300, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad[i * 5], expected[i][0]);
    EXPECT_EQ(quad[i * 5 + 1], expected[i][1]);
    EXPECT_EQ(quad[i * 5 + 2], 1.0f);
  }
  // Indices 3 and 4 are the first vertex's texture coordinates.
  EXPECT_EQ(quad[3], 0.0f);  // texture coordinates keep their defaults
  EXPECT_EQ(quad[4], 1.0f);
}

// With flip 0 the displacement is the travel direction turned a quarter turn (angle 90: travel (0,
// -1), displacement (1, 0)). Any nonzero flip (1, 5 or -1) makes the displacement the reverse of
// travel. Angle 450 behaves like 90.
struct Direction {
  uint32_t angle;
  int32_t flip;
  float dx, dy, nx, ny;
};
// Direction of travel and of the picture's movement per angle and flip.
const Direction kDirections[] = {
    {0, 0, 1, 0, 0, 1},   {90, 0, 0, -1, 1, 0},  {90, 1, 0, -1, 0, 1},
    {0, 5, 1, 0, -1, 0},  {180, 0, -1, 0, 0, -1}, {270, -1, 0, 1, 0, -1},
    {450, 0, 0, -1, 1, 0},
};

void ExpectDirection(const DS_WavesFX& w, const Direction& d) {
  // A tolerance is used because the directions come from trigonometry, which is not exact at 90 or
  // 270 degrees.
  EXPECT_NEAR(w.direction.x, d.dx, 1e-5);
  EXPECT_NEAR(w.direction.y, d.dy, 1e-5);
  EXPECT_NEAR(w.displacement.x, d.nx, 1e-5);
  EXPECT_NEAR(w.displacement.y, d.ny, 1e-5);
}

TEST(AnimationEffectsWaves, ReadingLeavesDirectionUntilTheCloneIsMade) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE("angle " + std::to_string(d.angle) + " flip " + std::to_string(d.flip));
    DS_WavesFX source;
    source.angle.value = d.angle;
    source.flip.value = d.flip;
    auto read = testutil::ReadBack<DS_ABObj_Constructor>(testutil::WriteBytes(source),
                                                          ReadConstructorItem);
    auto* waves = dynamic_cast<DS_WavesFX*>(read.get());
    ASSERT_NE(waves, nullptr);
    // Angle and flip are stored without notification: the direction is still the default's.
    ExpectDirection(*waves, kDirections[0]);
    // The clone's direction matches its angle and flip, so cloning recomputes the direction that
    // reading left at the default.
    auto clone = waves->Clone();
    ExpectDirection(*dynamic_cast<DS_WavesFX*>(clone.get()), d);
  }
}

TEST(AnimationEffectsWaves, DirectionFollowsChangesOfAngleAndFlip) {
  DS_WavesFX waves;
  ExpectDirection(waves, kDirections[0]);
  // SetValue notifies, so the direction updates at once.
  waves.angle.SetValue(90);
  ExpectDirection(waves, kDirections[1]);
  waves.flip.SetValue(1);
  ExpectDirection(waves, kDirections[2]);
}

TEST(AnimationEffectsWaves, CloneCopiesValuesAndBindsItsOwnDirection) {
  auto waves = MakeWaves();
  // Brings the source's direction up to angle 90 and flip 1 (set directly by MakeWaves) before it
  // is cloned and compared.
  waves->UpdateDirection();
  auto clone = waves->Clone();
  auto* copy = dynamic_cast<DS_WavesFX*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ExpectEqual(*copy, *waves);
  // The copy's scaled values follow the values it copied, with the same scales.
  EXPECT_FLOAT_EQ(copy->amplitude.scaled, 100 * 0.00025f);
  EXPECT_FLOAT_EQ(copy->wavelength.scaled, 30 * 0.0005f + 0.001f);
  ExpectDirection(*copy, kDirections[2]);  // angle 90, flip 1

  // Each object's bindings update only that object.
  copy->angle.SetValue(0);
  // Changing the copy leaves the source's direction as it was.
  copy->flip.SetValue(0);
  ExpectDirection(*copy, kDirections[0]);
  ExpectDirection(*waves, kDirections[2]);
  waves.reset();
  // Runs after the source is destroyed, so the copy's bindings must point only at the copy.
  copy->angle.SetValue(90);  // the source is gone; the copy's bindings still work
  ExpectDirection(*copy, kDirections[1]);
}

// Fields read with SetValue tell their controls; fields stored directly do not.
TEST(AnimationEffectsDocument, NotifiedAndDirectStoresWhileReading) {
  {
    // MakeWaves differs from the defaults in amplitude 100, wavelength 30, speed 17 and in angle,
    // flip, useScene and the link. Only the first three count one call each; the others are stored
    // directly and count none.
    const auto bytes = testutil::WriteBytes(*MakeWaves());
    DS_WavesFX w;
    Counter amplitude(w.amplitude), wavelength(w.wavelength), angle(w.angle), flip(w.flip),
        speed(w.speed), useScene(w.useScene), link(w.effectLink);
    ReadInto(bytes, w);
    EXPECT_EQ(amplitude.calls, 1);
    EXPECT_EQ(wavelength.calls, 1);
    EXPECT_EQ(speed.calls, 1);
    EXPECT_EQ(angle.calls, 0);
    EXPECT_EQ(flip.calls, 0);
    EXPECT_EQ(useScene.calls, 0);
    EXPECT_EQ(link.calls, 0);
    // The scaled copies follow what was read.
    EXPECT_FLOAT_EQ(w.amplitude.scaled, 100 * 0.00025f);
    EXPECT_FLOAT_EQ(w.wavelength.scaled, 30 * 0.0005f + 0.001f);
    EXPECT_FLOAT_EQ(w.speed.scaled, 17.0f);
    // The undo record follows only the notified ones.
    EXPECT_EQ(w.amplitude.undo.lastValue, 100u);
    // Read directly, angle keeps its default undo record of 0 even though 90 was read.
    EXPECT_EQ(w.angle.undo.lastValue, 0u);
  }
  {
    const auto bytes = testutil::WriteBytes(*MakeLight());
    DS_LightFX l;
    Counter amount(l.amount), mode(l.mode);
    ReadInto(bytes, l);
    EXPECT_EQ(amount.calls, 1);
    EXPECT_EQ(mode.calls, 0);
    // The amount of 65 read gives a scaled value of 0.65.
    EXPECT_FLOAT_EQ(l.amount.scaled, 0.65f);
  }
  {
    const auto bytes = testutil::WriteBytes(*MakeCopy());
    DS_BackgroundCopy c;
    Counter offsetX(c.area.offsetX), shiftY(c.shiftY), shiftX(c.shiftX);
    ReadInto(bytes, c);
    // None of the background copy's area or shift fields notify while reading.
    EXPECT_EQ(offsetX.calls + shiftY.calls + shiftX.calls, 0);
    EXPECT_EQ(c.area.offsetX.value, 64);
  }
  {
    const auto bytes = testutil::WriteBytes(*MakeButterfly());
    DS_ButterflyConstructor b;
    Counter reservedA(b.reservedA), reservedB(b.reservedB), count(b.count), size(b.size),
        bodyTexture(b.bodyTexture);
    ReadInto(bytes, b);
    EXPECT_EQ(reservedA.calls, 1);
    EXPECT_EQ(reservedB.calls, 1);
    // The scaled copy follows the large unsigned value read.
    EXPECT_FLOAT_EQ(b.reservedB.scaled, 4.0e9f);
    EXPECT_EQ(count.calls, 0);
    EXPECT_EQ(size.calls, 0);
    EXPECT_EQ(bodyTexture.calls, 0);
  }
  {
    // A value equal to the current one notifies nobody.
    DS_WavesFX source;
    // A default source carries the same values a new object already holds, so SetValue sees no
    // change.
    const auto bytes = testutil::WriteBytes(source);
    DS_WavesFX w;
    Counter amplitude(w.amplitude), speed(w.speed);
    ReadInto(bytes, w);
    EXPECT_EQ(amplitude.calls + speed.calls, 0);
  }
}

TEST(AnimationEffectsDocument, UnparsableBrushGuidKeepsTheObjectsOwn) {
  DS_WavesFX source;
  auto bytes = testutil::WriteBytes(source);
  // Damage the GUID text in place: '{' becomes 'x'.
  const std::vector<uint8_t> brace = {'{', 0};
  // Searches for '{' followed by a zero byte and overwrites only the '{'.
  auto at = std::search(bytes.begin(), bytes.end(), brace.begin(), brace.end());
  ASSERT_NE(at, bytes.end());
  *at = 'x';
  DS_WavesFX target;
  const Guid own = target.brushGuid;
  ReadInto(bytes, target);
  // The target keeps the GUID it made itself, instead of taking the damaged one or an empty one.
  EXPECT_EQ(target.brushGuid, own);
  // effectLink follows brushGuid in the dump's field order, so reading it correctly shows that
  // reading went on past the bad GUID.
  EXPECT_EQ(target.effectLink.Key(), source.effectLink.Key());  // reading went on
}

TEST(AnimationEffectsCopies, ClonesCopyEveryField) {
  auto butterfly = MakeButterfly();
  auto butterflyClone = butterfly->Clone();
  auto* b = dynamic_cast<DS_ButterflyConstructor*>(butterflyClone.get());
  ASSERT_NE(b, nullptr);
  ExpectEqual(*b, *butterfly);
  // The factor is compared separately because ExpectEqual checks only values.
  EXPECT_EQ(b->reservedB.factor, butterfly->reservedB.factor);
  EXPECT_EQ(testutil::WriteBytes(*b), testutil::WriteBytes(*butterfly));

  auto clock = MakeClock();
  {
    // A copy keeps the clock where it stood, whatever the picture size is now.
    ViewSize size(1920, 1080);
    // After playing in a 1920 × 1080 scene, the clone must keep MakeClock's area instead of moving
    // to the centre at 960, 540.
    clock->PlayIn(size.scene);
    auto clockClone = clock->Clone();
    auto* c = dynamic_cast<DS_ClockConstructor*>(clockClone.get());
    ASSERT_NE(c, nullptr);
    ExpectEqual(*c, *clock);
  }

  auto light = MakeLight();
  auto lightClone = light->Clone();
  auto* l = dynamic_cast<DS_LightFX*>(lightClone.get());
  ASSERT_NE(l, nullptr);
  ExpectEqual(*l, *light);
  // Changing the source's amount to 20 must leave the clone's scaled value at 0.65.
  light->amount.SetValue(20);  // the copy's scaling is its own
  EXPECT_FLOAT_EQ(l->amount.scaled, 0.65f);

  auto copy = MakeCopy();
  auto copyClone = copy->Clone();
  auto* bc = dynamic_cast<DS_BackgroundCopy*>(copyClone.get());
  ASSERT_NE(bc, nullptr);
  ExpectEqual(*bc, *copy);
}

}  // namespace
