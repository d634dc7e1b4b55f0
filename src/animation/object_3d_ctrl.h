#pragma once
// Objects drawn from 3D meshes inside a 2D slide: a set of identical animated instances with a
// count, a size and the object's own textured mesh, placed by the view control.
#include <list>
#include <memory>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"
#include "params/bindings.h"
#include "render/abobj.h"
#include "render/frame.h"
#include "render/mesh.h"

class DS_DocResManager;

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
 public:
  DS_SCENE_LEVEL(DS_3D_Obj_Ctrl, 1)
  DS_3D_Obj_Ctrl() = default;
  DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& o);

  // A 3D object array owning a copy of this.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // The object array calls these: BuildParts once when it is made; CreateInstance for every
  // instance the count adds, then AttachInstances to refill the parts' frame lists after every
  // change of the count.
  virtual void BuildParts(const DS_RenderContext& context, std::vector<DS_MeshPart>& parts) = 0;
  virtual void AttachInstances(const std::list<FrameTree>&, std::vector<DS_MeshPart>&) {}
  virtual FrameTree CreateInstance() = 0;
  // Handed by the object array to its placement drawing.
  virtual int PlacementDrawFlag() const { return 0; }
  // The render object owns a private copy of its constructor.
  virtual std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const = 0;

  MediaParamT<uint32_t> count{1};  // number of instances
  MediaParamT<uint32_t> size{50};  // object size; the butterfly reads it as a percentage
  DS_ImageFileLink texture;        // texture of the object's own mesh
  DS_MeshFile mesh;                // the object's own mesh

 protected:
  // A part drawn with the first frame of the picture's image set and the mesh's buffers, both
  // through the document resources; a missing one leaves the part without it.
  static void SetPart(DS_DocResManager& resources, DS_MeshPart& part,
                      const DS_ImageFileLink& picture, const DS_MeshFile& mesh);
  // Every root to part 0 and every root's children to part 1, in list order.
  static void AttachRootsAndChildren(const std::list<FrameTree>& instances,
                                     std::vector<DS_MeshPart>& parts);
};

// The render object of 3D objects in a slide (butterflies, the clock): a set of identical
// instances, each a small tree of frames, drawn from the mesh parts its constructor builds.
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
  void Render(DS_ABRender& target) override;
  void DrawPlacement(DS_ABRender& target, int arg) override;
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
