#pragma once
// Scaling a picture on the CPU as GL's linear filtering with clamped edges samples it: each
// pixel of the result blends the four texels round its centre, with eight-bit weights.
#include <cstdint>
#include <vector>

namespace gfx {

class LinearScaler {
 public:
  // `src` and `dst` hold four bytes per pixel, rows packed, top row first. Only rows
  // [firstRow, firstRow + rowCount) of the result are made, into `dst` from its start (all of
  // them by default).
  void Scale(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
             uint32_t dstWidth, uint32_t dstHeight, uint32_t firstRow = 0, uint32_t rowCount = ~0u);

 private:
  // Source row `row` scaled across, into one of the two rows kept.
  const uint16_t* Across(const uint8_t* src, uint32_t srcWidth, uint32_t row);

  std::vector<uint32_t> left_;     // per result column: the left texel's first byte
  std::vector<uint32_t> right_;    // ... the right texel's
  std::vector<uint16_t> weights_;  // ... the left and the right texel's weights, of 256
  std::vector<uint16_t> rows_[2];  // source rows scaled across, each channel x 256
  int64_t rowOf_[2] = {-1, -1};
  uint32_t forWidth_ = 0, forSrcWidth_ = 0;
};

}  // namespace gfx
