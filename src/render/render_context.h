#pragma once
// What the player hands down to the scene it plays: the device everything draws through, the
// document's resources that file links resolve in, the cache shared textures come from, the time
// of day clocks show, and the scene's own state (view record, random sequence). Slides give it to
// their light and to every render object they make; all of them outlive those.
#include "render/local_time.h"
#include "render/scene_state.h"

namespace gfx {
class Device;
}
class DS_DocResManager;
class DS_ResourceCache;

struct DS_RenderContext {
  gfx::Device& device;
  DS_DocResManager& resources;
  DS_ResourceCache& cache;
  const LocalTimeSource& localTime;
  DS_SceneState& scene;
};
