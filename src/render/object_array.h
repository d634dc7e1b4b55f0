#pragma once
// The render object of 3D objects in a slide (butterflies, the clock): a set of identical
// instances, each a small tree of frames, drawn from the mesh parts its constructor builds.
#include <list>
#include <memory>
#include <vector>

#include "params/bindings.h"
#include "render/abobj.h"
#include "render/mesh.h"

class DS_3D_Obj_Ctrl;
struct DS_RenderContext;

// Deletes a frame with every frame below it: frames do not own their children, the instance
// holding the root does.
struct FrameTreeDelete {
  void operator()(DS_Frame* root) const;
};
using FrameTree = std::unique_ptr<DS_Frame, FrameTreeDelete>;

class DS_3DObjArray : public DS_ABObj {
 public:
  // Far more than any scene places; a damaged count cannot make the array allocate without
  // bound.
  static constexpr uint32_t kMaxInstances = 1024;

  // Takes ownership of the copy, builds its parts from the document's resources and makes its
  // instances.
  DS_3DObjArray(const DS_RenderContext& context, std::unique_ptr<DS_3D_Obj_Ctrl> control);
  ~DS_3DObjArray() override;
  DS_3DObjArray(const DS_3DObjArray&) = delete;
  DS_3DObjArray& operator=(const DS_3DObjArray&) = delete;

  // Every part through the light's mesh-list service, in order.
  void Render(DS_2D_Light& target) override;
  void DrawPlacement(DS_2D_Light& target, int arg) override;
  // Advances the constructor's clock, then every instance's world matrices.
  void Update(float time) override;
  void OnScreenResize() override {}
  bool HitTest(const int point[2]) override;

  std::unique_ptr<DS_3D_Obj_Ctrl> objectCtrl;
  std::vector<DS_MeshPart> parts;
  // New instances go to the back; a lower count removes the oldest, from the front.
  std::list<FrameTree> instances;

 private:
  void OnCount(uint32_t n);

  gfx::Device& device_;
  BindingSet bindings;  // after objectCtrl: the count binding leaves its parameter first
};
