#pragma once
// What one scene keeps for itself while it plays, shared by the lights and objects of all its
// slides: the view record, the random sequence, and the motion glass balls share.
#include "render/placement_quad.h"
#include "render/random.h"

// Written by the current slide's light on every resize, read by every constructor.
struct DS_ViewRecord {
  PlacementQuad backgroundQuad;  // the picture on the screen, as the light laid it out
  float pixelScaleX = 1.0f;      // back buffer / the size the light was resized to
  float pixelScaleY = 1.0f;
  int referenceWidth = 0;   // W: pixel size of the background picture
  int referenceHeight = 0;  // H
  DS_ViewRecord() { DefaultPlacementQuad(backgroundQuad); }
};

// A phase that the lights of every slide advance together: glass balls on several slides sway
// as one.
struct DS_SharedMotion {
  float phase = 0;  // kept within [0, 2): every motion repeats after 2
  float lastTime = 0;
  bool started = false;
};

struct DS_SceneState {
  DS_ViewRecord view;
  DS_Random random;
  DS_SharedMotion ballMotion;
};
