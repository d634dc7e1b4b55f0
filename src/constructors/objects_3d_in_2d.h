#pragma once
// A swarm of identical small 3D objects (leaves, say) drifting one way across the picture with a
// sideways wobble while they tumble: its constructor, the controllers that move its objects, and
// its render object.
#include <cstdint>
#include <memory>

#include "animation/animation_controllers.h"
#include "constructors/view_obj_ctrl.h"
#include "params/bindings.h"
#include "platform/math/d3dx_math.h"
#include "render/abobj.h"
#include "render/frame.h"
#include "render/mesh.h"

class DS_3D_in_2D_array;

class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
 public:
  DS_SCENE_LEVEL(DS_3D_in_2D_array_Constructor, 1)
  DS_3D_in_2D_array_Constructor() { UpdateDriftVectors(); }
  DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor&) = default;

  // A swarm render object owning a copy of this.
  DS_ABObj* CreateRenderObject(const DS_RenderContext& context) override;
  // driftDirection and wobbleDirection from driftAngle.
  void UpdateDriftVectors();

  DS_3D_in_2D_array* renderObject = nullptr;  // made from this copy; not owned
  ResRecord meshRecord;
  ResRecord textureRecord;
  MediaParamT<uint32_t> objectCount{0};
  MediaParamT<uint32_t> objectSize{0};
  // Degrees counter-clockwise on the screen from +x.
  uint32_t driftAngle = 0;
  math::Vec4 driftDirection;   // (cos a, -sin a, 0)
  math::Vec4 wobbleDirection;  // (cos(a + 90), -sin(a + 90), 0)
  MediaParamT<uint32_t> driftSpeed{50};
  MediaParamT<uint32_t> wobbleAmount{0};
  MediaParamT<uint32_t> wobbleChangeRate{0};
  MediaParamT<uint32_t> spinRate{100};
};

// One object of a swarm drifting across the picture: along the owner's drift direction with a
// sideways wobble, coming back at the far side once it has left the picture. Reads the owner's
// settings on every update and the swarm's animation time (both outlive it).
class DS_SreamAnim : public DS_AnimationBase {
 public:
  // A random point of the picture, a random wobble and speed factor.
  DS_SreamAnim(const DS_3D_in_2D_array_Constructor& owner, const float& animationTime);
  // Moves the drift matrix; the frame's world is left to the subclass.
  void Update(DS_Frame& frame) override;

  math::Matrix drift;  // translation to the object's position in reference pixels
  float wobble;        // -1 to 1
  float lastWobble = 0.0f;
  float speedFactor;
  float lastTime = 0.0f;
  float dt = 0.0f;  // seconds of the last update, at most 0.2

 protected:
  const DS_3D_in_2D_array_Constructor& owner;

 private:
  const float& animationTime_;
};

// A falling leaf: the stream's drift, scaled to the owner's object size and tumbling about
// several axes, with a swing of 50 units about the drift point.
class DS_LeafFallAnim : public DS_SreamAnim {
 public:
  // Three spins of 7 to 10 and two swings of 3 to 7 (or none), each either way round.
  DS_LeafFallAnim(const DS_3D_in_2D_array_Constructor& owner, const float& animationTime);
  // world = local x Scaling x the spins x drift.
  void Update(DS_Frame& frame) override;

  struct Spin {
    float speed;  // degrees per second per unit of rate
    float angle;  // degrees
  };
  Spin spins[5];
};

// The render object of a swarm: one textured mesh drawn once per object, each object a child
// frame of the mesh's own frame, moved by a falling-leaf animation.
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
  void Render(DS_ABRender& target) override;
  void DrawPlacement(DS_ABRender&, int) override {}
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
