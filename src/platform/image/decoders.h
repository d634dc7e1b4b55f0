#pragma once
// The picture decoders behind DecodeImage, one per file family. Each reads the header first and
// allocates texels only for a size within WithinImageBudget; each either fills `out` completely
// (A8R8G8B8 when the file has alpha, X8R8G8B8 with an opaque X otherwise, top row first) or
// answers false.
#include <cstddef>
#include <cstdint>

#include "platform/image/image.h"

namespace gfx {

bool IsJpeg(const uint8_t* data, size_t size);
bool DecodeJpeg(const uint8_t* data, size_t size, Image* out);

bool IsPng(const uint8_t* data, size_t size);
bool DecodePng(const uint8_t* data, size_t size, Image* out);

// Windows bitmaps and Targa pictures (which have no signature of their own).
bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out);

}  // namespace gfx
