#pragma once
// The placement quad, the common hand-over form of rectangles: four corners of (x, y, w, u, v),
// left-bottom, left-top, right-bottom, right-top (the vertex order of a two-triangle strip).
using PlacementQuad = float[20];

// x = y = 0, w = 1, texture coordinates (0, 1), (0, 0), (1, 1), (1, 0).
inline void DefaultPlacementQuad(PlacementQuad quad) {
  const float corners[20] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0};
  for (int i = 0; i < 20; ++i) quad[i] = corners[i];
}
