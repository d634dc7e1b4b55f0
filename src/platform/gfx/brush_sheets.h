#pragma once
// Brushes filtered once to a picture's pixels: for a renderer whose filtered fetches are dear,
// an effect reads its brush from such a sheet one texel per pixel with point sampling, instead of
// filtering the small brush at every pixel. Brushes whose pixels lie apart share one sheet.
#include <memory>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

class BrushSheets {
 public:
  // A new frame: sheets may be made in it from the second frame on, one a frame, so that the
  // first shows without waiting for them.
  void BeginFrame();
  // The brush's alpha as linear filtering reads it at each pixel of `picture` (the rectangle its
  // texture coordinates span on the target, in whole pixels), within `pixels` (target pixels),
  // in a sheet of the picture's size that the picture's texture coordinates address. Null where
  // a sheet gives no other frame (the brush is minified, or has no alpha of its own) or while
  // this frame may make no more.
  TexturePtr OnPixels(Device& device, const TexturePtr& brush, const Rect& picture,
                      const std::vector<Rect>& pixels);

 private:
  struct Sheet {
    TexturePtr texture;
    std::vector<Rect> taken;  // relative to the picture
  };
  struct Placed {
    std::weak_ptr<Texture> brush;
    const Texture* key;
    size_t sheet;
  };
  // The sheet whose painted places lie apart from `rects`, made when there is none.
  Sheet* SheetApartFrom(Device& device, const std::vector<Rect>& rects, uint32_t width,
                        uint32_t height, size_t* index);

  std::vector<Sheet> sheets_;
  std::vector<Placed> placed_;
  int copiesAllowed_ = 0;
  bool firstFrame_ = true;
};

}  // namespace gfx
