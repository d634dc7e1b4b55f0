#include "render/sprite.h"

#include "constructors/base_sprite_prop.h"
#include "render/colour.h"

void DS_Sprite::SetSize(float spriteSize) {
  const float e = scale * spriteSize * 0.5f;
  if (aspect < 1.0f) {
    halfWidth = e;
    halfHeight = aspect * e;
  } else {
    halfHeight = e;
    halfWidth = e / aspect;
  }
}

void DS_Sprite::RefreshColour(const DS_BaseSpriteProp& p) {
  // The properties keep their colour as 0x00BBGGRR.
  const uint32_t c = p.spriteColour.value;
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  colour = TruncatedByte(float(p.opacity()) * alpha) << 24 | r << 16 | g << 8 | b;
}
