#pragma once
// The placement quad, the common hand-over form of rectangles: four corners of (x, y, w, u, v),
// left-bottom, left-top, right-bottom, right-top (the vertex order of a two-triangle strip).
using PlacementQuad = float[20];

// x = y = 0, w = 1, texture coordinates (0, 1), (0, 0), (1, 1), (1, 0).
inline void DefaultPlacementQuad(PlacementQuad quad) {
  const float corners[20] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0};
  for (int i = 0; i < 20; ++i) quad[i] = corners[i];
}

// The default quad with its corners on the rectangle's edges.
inline void RectanglePlacementQuad(PlacementQuad quad, float left, float top, float right,
                                   float bottom) {
  DefaultPlacementQuad(quad);
  quad[0] = left, quad[1] = bottom;
  quad[5] = left, quad[6] = top;
  quad[10] = right, quad[11] = bottom;
  quad[15] = right, quad[16] = top;
}
