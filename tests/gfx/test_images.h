#pragma once
// Small encoded pictures made in code, so image tests need no binary fixtures.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace test {

// PNG with `channels` (3 or 4) from a per-pixel function returning r, g, b, a.
std::vector<uint8_t> EncodePng(int w, int h, int channels,
                               const std::function<std::array<uint8_t, 4>(int, int)>& pixel);
// A JPEG of a smooth gradient.
std::vector<uint8_t> EncodeJpeg(int w, int h);
// Writes an RGBA top-row-first buffer as a PNG file (for looking at rendered results).
void WritePng(const char* path, int w, int h, const uint8_t* rgba);

}  // namespace test
