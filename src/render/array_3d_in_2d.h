#pragma once
// The render object of a swarm of small 3D objects laid out over the picture (falling leaves):
// one textured mesh drawn once per object, each object a child frame of the mesh's own frame,
// moved by a falling-leaf animation.
#include <cstdint>
#include <memory>

#include "params/bindings.h"
#include "render/abobj.h"
#include "render/mesh.h"

class DS_3D_in_2D_array_Constructor;
struct DS_RenderContext;

class DS_3D_in_2D_array : public DS_ABObj {
 public:
  // Far more than any scene places; a damaged count cannot make the array allocate without
  // bound.
  static constexpr uint32_t kMaxObjects = 1024;

  // Takes ownership of the copy, loads its mesh and texture through the context's cache and
  // makes its objects.
  DS_3D_in_2D_array(const DS_RenderContext& context,
                    std::unique_ptr<DS_3D_in_2D_array_Constructor> copy);
  ~DS_3D_in_2D_array() override;
  DS_3D_in_2D_array(const DS_3D_in_2D_array&) = delete;
  DS_3D_in_2D_array& operator=(const DS_3D_in_2D_array&) = delete;

  // Every object with the mesh, from both sides, through the light.
  void Render(DS_2D_Light& target) override;
  void DrawPlacement(DS_2D_Light&, int) override {}
  // Keeps the time for the objects' animations, then moves every object.
  void Update(float time) override;
  void OnScreenResize() override {}

  std::unique_ptr<DS_3D_in_2D_array_Constructor> arrayCtrl;
  // Its origin holds the mesh's radius and centre; its children are the objects (owned here).
  DS_TexturedMesh meshPart;
  // The absolute time of the last update, which the objects' animations move by.
  float animationTime = 0.0f;

 private:
  // New objects go to the back; a lower count removes the oldest, from the front.
  void OnCount(uint32_t n);

  BindingSet bindings;  // last: the count binding leaves the parameter first
};
