#pragma once
// The render object a slide holds for each of its objects: made once per slide from the
// object's constructor, moved once per frame, drawn through the slide's draw services.
#include "render/placement_quad.h"

class DS_ABObj;
class DS_ABRender;

// What a render object may ask of the constructor it renders; nothing in the player answers.
class DS_RenderObjectOwner {
 public:
  virtual int RenderObjectHook(DS_ABObj*) { return 0; }

 protected:
  ~DS_RenderObjectOwner() = default;
};

class DS_ABObj {
 public:
  virtual ~DS_ABObj() = default;
  // Draws this object through the slide's services.
  virtual void Render(DS_ABRender& target) = 0;
  // Draws the placement rectangle as a translucent quad (authoring).
  virtual void DrawPlacement(DS_ABRender& target, int arg) = 0;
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
  virtual int AskOwner() { return owner ? owner->RenderObjectHook(this) : 0; }

  // The constructor whose settings this object renders (a private copy for most kinds).
  DS_RenderObjectOwner* owner = nullptr;
};
