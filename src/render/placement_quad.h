#pragma once
// The placement quad, the common hand-over form of rectangles: four corners of (x, y, w, u, v),
// left-bottom, left-top, right-bottom, right-top (the vertex order of a two-triangle strip).
using PlacementQuad = float[20];

// x = y = 0, w = 1, texture coordinates (0, 1), (0, 0), (1, 1), (1, 0).
inline void DefaultPlacementQuad(PlacementQuad quad) {
  const float corners[20] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0};
  for (int i = 0; i < 20; ++i) quad[i] = corners[i];
}

// A rectangle of the picture in its texture coordinates: (0, 0) its top-left, (1, 1) its
// bottom-right. The default is the whole picture.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  bool Empty() const { return u1 <= u0 || v1 <= v0; }
  // Grown by du and dv on each side, kept inside the picture.
  UvRect Grown(float du, float dv) const {
    auto clamp01 = [](float x) { return x < 0 ? 0.0f : x > 1 ? 1.0f : x; };
    if (Empty()) return *this;
    return {clamp01(u0 - du), clamp01(v0 - dv), clamp01(u1 + du), clamp01(v1 + dv)};
  }
};

// The default quad with its corners on the rectangle's edges.
inline void RectanglePlacementQuad(PlacementQuad quad, float left, float top, float right,
                                   float bottom) {
  DefaultPlacementQuad(quad);
  quad[0] = left, quad[1] = bottom;
  quad[5] = left, quad[6] = top;
  quad[10] = right, quad[11] = bottom;
  quad[15] = right, quad[16] = top;
}
