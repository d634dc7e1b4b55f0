/*
 * Converts legacy inline frames before handing a copy to a new sprite array.
 */
#include "constructors/base_sprite_prop.h"
#include "render/sprite_array.h"

DS_ABObj* DS_BaseSpriteProp::CreateRenderObject() {
  ConvertLegacy();
  return new DS_SpriteArrayObj(Clone());
}
