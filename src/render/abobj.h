#pragma once
// The render object a slide holds for each of its objects: made once per slide from the
// object's constructor, moved once per frame, drawn through the slide's light.
#include "render/placement_quad.h"

class DS_2D_Light;
class DS_ABObj_Constructor;

class DS_ABObj {
 public:
  virtual ~DS_ABObj() = default;
  // Draws this object through the light's services.
  virtual void Render(DS_2D_Light& target) = 0;
  // Draws the placement rectangle as a translucent quad (authoring).
  virtual void DrawPlacement(DS_2D_Light& target, int arg) = 0;
  // Advances to the absolute time in seconds.
  virtual void Update(float time) = 0;
  // Re-derives pixel values after the back-buffer size changed.
  virtual void OnScreenResize() = 0;
  // True when Render reads a copy of the scene drawn so far.
  virtual bool NeedsSceneCopy() { return false; }
  // The part of the picture that copy must hold: only it is copied.
  virtual UvRect SceneReadRect() const { return {}; }
  virtual bool HitTest(const int /*point*/[2]) { return false; }
  // The owner's render-object hook called with this object.
  virtual int AskOwner();

  // The constructor whose settings this object renders (a private copy for most kinds).
  DS_ABObj_Constructor* owner = nullptr;
};
