/*
 * Walks a frame tree top-down to compose world matrices, and frees a tree with each frame's
 * children before the frame itself.
 */
#include "render/frame.h"

void DS_Frame::UpdateWorld(const math::Matrix* parent) {
  if (animation)
    animation->Update(*this);
  else
    world = local;
  // The parent's matrix goes on the right, so the frame's own transform applies first.
  if (parent) world = world * *parent;
  for (DS_Frame* child : children) child->UpdateWorld(&world);
}

void FrameTreeDelete::operator()(DS_Frame* root) const {
  if (!root) return;
  for (DS_Frame* child : root->children) (*this)(child);
  delete root;
}
