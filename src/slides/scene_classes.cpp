/*
 * Builds the light and constructor registries once and serves them to the item readers. The
 * readers create a slide's items by class name through doc::ReadFamilyItem, passing the family
 * name "light" or "constructor". The readers look classes up only in these two registries, which
 * ListSceneClasses fills with Add<T>.
 */
#include "slides/scene_classes.h"

#include "animation/butterfly.h"
#include "animation/clock.h"
#include "constructors/fish.h"
#include "constructors/flow.h"
#include "constructors/grass.h"
#include "constructors/objects_3d_in_2d.h"
#include "constructors/other_sprites.h"
#include "effects/light_effects.h"
#include "effects/waves.h"
#include "lights/fake_lake.h"
#include "lights/flame_light.h"
#include "lights/glass_ball_light.h"
#include "lights/matrix_code_light.h"
#include "lights/underwater.h"
#include "lights/water_ring_light.h"

namespace {

// Both families live in one struct, so a single static initialization builds them together.
struct SceneClasses {
  doc::Registry<DS_2D_Light> lights;
  doc::Registry<DS_ABObj_Constructor> constructors;
};

// Every light and constructor class, in its family.
SceneClasses ListSceneClasses() {
  SceneClasses c;
  c.lights.Add<DS_2D_Light>();
  c.lights.Add<DS_WaterRingLight>();
  c.lights.Add<FakeLake2D>();
  c.lights.Add<FakeUndervater>();
  c.lights.Add<DS_FlameLight>();
  c.lights.Add<DS_GlassBallLight>();
  c.lights.Add<DS_MatrixCodeLight>();

  c.constructors.Add<DS_FishConstructor>();
  c.constructors.Add<DS_BirdConstructor>();
  c.constructors.Add<DS_GhostConstructor>();
  c.constructors.Add<DS_FlowConstructor>();
  c.constructors.Add<DS_RainConstructor>();
  c.constructors.Add<DS_GrassConstructor>();
  c.constructors.Add<DS_GodRayConstructor>();
  c.constructors.Add<DS_SparkleConstructor>();
  c.constructors.Add<DS_FogConstructor>();
  c.constructors.Add<DS_LightingConstructor>();
  c.constructors.Add<DS_StatObjConstructor>();
  c.constructors.Add<DS_FlowerConstructor>();
  c.constructors.Add<DS_3D_in_2D_array_Constructor>();
  c.constructors.Add<DS_ButterflyConstructor>();
  c.constructors.Add<DS_ClockConstructor>();
  c.constructors.Add<DS_WavesFX>();
  c.constructors.Add<DS_LightFX>();
  c.constructors.Add<DS_BackgroundCopy>();
  return c;
}

// Made by the list on first use and never changed afterwards.
const SceneClasses& Classes() {
  // A function-local static is initialized once, thread-safely, on the first call, and later calls
  // return the same object.
  static const SceneClasses classes = ListSceneClasses();
  return classes;
}

}  // namespace

const doc::Registry<DS_2D_Light>& LightRegistry() { return Classes().lights; }
const doc::Registry<DS_ABObj_Constructor>& ConstructorRegistry() { return Classes().constructors; }

// The first read builds the registries if nothing has asked for them before.
std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, LightRegistry(), "light");
}

std::unique_ptr<DS_ABObj_Constructor> ReadConstructorItem(doc::Archive& ar, const char* field) {
  return doc::ReadFamilyItem(ar, field, ConstructorRegistry(), "constructor");
}
