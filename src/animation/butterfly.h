#pragma once
// The butterfly: a body part and a wing part, each instance a body frame with two wing frames,
// and the controllers that fly them.
#include <memory>

#include "animation/animation_controllers.h"
#include "animation/object_3d_ctrl.h"
#include "params/bindings.h"
#include "render/frame.h"

class DS_ButterflyConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_SCENE_LEVEL(DS_ButterflyConstructor, 1)
  DS_ButterflyConstructor();
  DS_ButterflyConstructor(const DS_ButterflyConstructor& o);

  // Part 0 the body, part 1 the wings (drawn from both sides).
  void BuildParts(const DS_RenderContext& context, std::vector<DS_MeshPart>& parts) override;
  // The bodies to part 0, the wings of every body to part 1.
  void AttachInstances(const std::list<FrameTree>& instances,
                       std::vector<DS_MeshPart>& parts) override;
  // A body frame driven by an AC_Butterfly, with its left and right wing frames as children.
  FrameTree CreateInstance() override;
  std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const override;

  DS_ImageFileLink bodyTexture{6, u"common_res.dll"};
  DS_MeshFile bodyMesh{68, u"common_res.dll"};
  // Stored, copied and written, but playback never looks at them.
  UINTSclaleTo<float> reservedA{50};
  UINTSclaleTo<float> reservedB{50};
};

// One wing: the matrix and cull side the body's controller gives it each frame.
class AC_ButterflyWing : public DS_AnimationBase {
 public:
  // world = local x wing matrix; the side flag picks the cull order.
  void Update(DS_Frame& frame) override;

  math::Matrix wing;
  bool side = true;
};

// The body: flaps, glides, steers and keeps to the owner's placement box.
class AC_Butterfly : public DS_AnimationBase {
 public:
  // Starts at a random point of the owner's box with a random heading; makes its two wings.
  explicit AC_Butterfly(DS_ButterflyConstructor* owner);
  void Update(DS_Frame& frame) override;

  // The wings' frames own the wing controllers; until they take them, the butterfly does.
  std::unique_ptr<AC_ButterflyWing> TakeLeftWing() { return std::move(heldLeft_); }
  std::unique_ptr<AC_ButterflyWing> TakeRightWing() { return std::move(heldRight_); }

  DS_ButterflyConstructor* owner;
  AC_ButterflyWing* leftWing;
  AC_ButterflyWing* rightWing;
  float wingAngle = 0.0f;    // degrees
  float wingSpeed = 100.0f;  // degrees per scaled second / 7
  float wingMax = 55.0f;
  float wingMin = -55.0f;
  math::Vec3 position;             // picture pixels
  RampValue climb{50, 50, 250};    // vertical speed, +y downward
  RampValue heading;               // degrees
  RampValue bank{0, 0, 50};        // degrees
  RampValue forward{50, 50, 350};  // horizontal speed
  math::Matrix bodyTilt;
  math::Matrix mirror;
  math::Matrix sizeScale;
  int32_t flightMode = 0;  // 0 flapping, 1 gliding
  int32_t wishedMode = 0;
  float lastDecision = 0.0f;  // owner clock

 private:
  void OnSize(uint32_t size);
  // Step 13 of the update: a new random wish every quarter second, or the change of mode.
  void Decide(float now);

  std::unique_ptr<AC_ButterflyWing> heldLeft_;
  std::unique_ptr<AC_ButterflyWing> heldRight_;
  BindingSet bindings;
};
