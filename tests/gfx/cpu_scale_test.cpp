// The CPU scaler against bilinear filtering computed in floating point, GL's way: texel centres
// at half-integers, edges clamped.
#include "platform/gfx/cpu_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

double Reference(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                 uint32_t dh, uint32_t x, uint32_t y, int c) {
  const double u = (x + 0.5) * sw / dw - 0.5, v = (y + 0.5) * sh / dh - 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  auto texel = [&](double i, double j) {
    const int64_t a = std::clamp<int64_t>(int64_t(i), 0, sw - 1);
    const int64_t b = std::clamp<int64_t>(int64_t(j), 0, sh - 1);
    return double(src[(size_t(b) * sw + size_t(a)) * 4 + size_t(c)]);
  };
  const double s = u - fu, t = v - fv;
  return (texel(fu, fv) * (1 - s) + texel(fu + 1, fv) * s) * (1 - t) +
         (texel(fu, fv + 1) * (1 - s) + texel(fu + 1, fv + 1) * s) * t;
}

}  // namespace

// Twice the size takes its own path (odd and even widths, the narrowest it takes); the rest are
// scaled up, down, across only, and from a single texel.
TEST(LinearScaler, BlendsTheFourTexelsRoundEachCentreAsGlDoes) {
  struct Case {
    uint32_t sw, sh, dw, dh;
  } cases[] = {{4, 3, 8, 6},    {5, 4, 10, 8},   {96, 54, 192, 108}, {20, 12, 30, 18},
               {20, 12, 13, 9}, {17, 5, 17, 11}, {1, 1, 6, 4},       {3, 1, 6, 2}};
  gfx::LinearScaler scaler;  // one scaler for all: its tables must follow each new size
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh);
    std::vector<uint8_t> src(size_t(k.sw) * k.sh * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 2654435761u) >> 24);
    std::vector<uint8_t> dst(size_t(k.dw) * k.dh * 4, 0xCD);
    scaler.Scale(src.data(), k.sw, k.sh, dst.data(), k.dw, k.dh);
    double worst = 0;
    for (uint32_t y = 0; y < k.dh; ++y)
      for (uint32_t x = 0; x < k.dw; ++x)
        for (int c = 0; c < 4; ++c)
          worst = std::max(worst, std::fabs(Reference(src, k.sw, k.sh, k.dw, k.dh, x, y, c) -
                                            dst[(size_t(y) * k.dw + x) * 4 + size_t(c)]));
    // Weights of 1/256: within one level of the exact blend.
    EXPECT_LE(worst, 1.0);
    // Made three rows at a time (as the window gets it, a strip at a time): the same rows.
    std::vector<uint8_t> strips(dst.size(), 0xCD);
    for (uint32_t row = 0; row < k.dh; row += 3)
      scaler.Scale(src.data(), k.sw, k.sh, strips.data() + size_t(row) * k.dw * 4, k.dw, k.dh, row,
                   3);
    EXPECT_TRUE(strips == dst);
  }
}
