#pragma once
// The underwater light: the whole slide captured and drawn through a scrolling wave pattern.
#include "lights/light_2d.h"

// The class name is spelled so in documents.
class FakeUndervater : public DS_2D_Light {
 public:
  DS_SCENE_LEVEL(FakeUndervater, 1)
  FakeUndervater();

  MediaSpeedParam underwaterSpeed{50};
};
