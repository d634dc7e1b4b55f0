#pragma once
// What the player hands down to the scene it plays: the device everything draws through, the
// document's resources that file links resolve in, and the cache shared textures come from.
// Slides give it to their light and to every render object they make; all three outlive them.
namespace gfx {
class Device;
}
class DS_DocResManager;
class DS_ResourceCache;

struct DS_RenderContext {
  gfx::Device& device;
  DS_DocResManager& resources;
  DS_ResourceCache& cache;
};
