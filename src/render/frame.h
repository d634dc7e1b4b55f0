#pragma once
// A node of a transform hierarchy; every mesh is one. Frames driven by an animation controller
// get their matrix from it, the others from their own local matrix.
#include <list>
#include <memory>

#include "platform/math/d3dx_math.h"

class DS_Frame;

// The frame animation controller interface.
class DS_AnimationBase {
 public:
  virtual ~DS_AnimationBase() = default;
  // Writes frame.world, before the parent's matrix is applied.
  virtual void Update(DS_Frame& frame) = 0;
  virtual void SetValue(float v) { value = v; }

  float value = 0.0f;
};

class DS_Frame {
 public:
  DS_Frame() = default;
  DS_Frame(DS_Frame&&) = default;
  DS_Frame& operator=(DS_Frame&&) = default;

  // Recomputes world for this frame and, in list order, every descendant.
  void UpdateWorld(const math::Matrix* parent);

  float origin[4] = {0, 0, 0, 0};  // 3D objects: radius, then a position
  math::Matrix world;
  math::Matrix local;
  std::unique_ptr<DS_AnimationBase> animation;
  bool cullFlag = true;           // false: drawn with clockwise culling (mirrored geometry)
  std::list<DS_Frame*> children;  // not owned
};

// Deletes a frame with every frame below it: frames do not own their children, the instance
// holding the root does.
struct FrameTreeDelete {
  void operator()(DS_Frame* root) const;
};
using FrameTree = std::unique_ptr<DS_Frame, FrameTreeDelete>;
