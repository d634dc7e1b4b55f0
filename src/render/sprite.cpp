/*
 * Derives a sprite's half extents and its packed colour.
 */
#include "render/sprite.h"

#include "render/colour.h"

void DS_Sprite::SetSize(float spriteSize) {
  const float e = scale * spriteSize * 0.5f;
  // Aspect 0.5 with e = 10 gives half width 10 and half height 5.
  if (aspect < 1.0f) {
    halfWidth = e;
    halfHeight = aspect * e;
  } else {
    halfHeight = e;
    halfWidth = e / aspect;
  }
}

void DS_Sprite::RefreshColour(uint32_t colour0bgr, uint8_t opacity) {
  const uint32_t c = colour0bgr;
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Swaps red and blue into ARGB; opacity 200 with alpha 0.5 gives alpha byte 100.
  colour = TruncatedByte(float(opacity) * alpha) << 24 | r << 16 | g << 8 | b;
}
