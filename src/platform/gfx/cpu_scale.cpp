#include "platform/gfx/cpu_scale.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// Where result pixel `i` of `to` samples a line of `from` texels: its two texels and the second
// one's weight, of 256 (texel centres at half-integers, clamped at both edges).
void Sample(uint32_t i, uint32_t from, uint32_t to, uint32_t* a, uint32_t* b, uint32_t* w) {
  const double at = (double(i) + 0.5) * double(from) / double(to) - 0.5;
  const double first = std::floor(at);
  int64_t i0 = int64_t(first);
  *w = uint32_t(std::lround((at - first) * 256.0));
  if (*w == 256) ++i0, *w = 0;
  const int64_t last = int64_t(from) - 1;
  *a = uint32_t(std::clamp<int64_t>(i0, 0, last));
  *b = uint32_t(std::clamp<int64_t>(i0 + 1, 0, last));
}

}  // namespace

const uint16_t* LinearScaler::Across(const uint8_t* src, uint32_t srcWidth, uint32_t row) {
  for (int k = 0; k < 2; ++k)
    if (rowOf_[k] == int64_t(row)) return rows_[k].data();
  // Rows are asked for top to bottom: the one above goes.
  const int k = rowOf_[0] == -1 || (rowOf_[1] != -1 && rowOf_[0] < rowOf_[1]) ? 0 : 1;
  rowOf_[k] = row;
  uint16_t* out = rows_[k].data();
  const uint8_t* line = src + size_t(row) * srcWidth * 4;
  const __m128i zero = _mm_setzero_si128();
  const size_t n = weights_.size() / 2;
  // Result pixels [from, to) one channel at a time: the edges and what is left over.
  auto oneByOne = [&](size_t from, size_t to) {
    for (size_t p = from; p < to; ++p)
      for (int c = 0; c < 4; ++c)
        out[p * 4 + c] = uint16_t(line[left_[p] + c] * weights_[2 * p] +
                                  line[right_[p] + c] * weights_[2 * p + 1]);
  };
  if (n == 2 * size_t(srcWidth) && srcWidth >= 4) {
    // Twice as wide (the usual case): result pixels 2i .. 2i+3 blend texels i-1 .. i+2 a quarter
    // and three quarters, from eight bytes loaded at each of three places.
    const __m128i quarter = _mm_set1_epi16(64), threeQuarters = _mm_set1_epi16(192);
    auto texels = [&](size_t i) {  // texels i and i+1, each channel in 16 bits
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + i * 4)),
                               zero);
    };
    oneByOne(0, 2);
    size_t i = 1;
    for (; i + 2 < srcWidth; i += 2) {
      const __m128i l = texels(i - 1), m = texels(i), r = texels(i + 1);
      const __m128i even =
          _mm_add_epi16(_mm_mullo_epi16(l, quarter), _mm_mullo_epi16(m, threeQuarters));
      const __m128i odd =
          _mm_add_epi16(_mm_mullo_epi16(m, threeQuarters), _mm_mullo_epi16(r, quarter));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 8), _mm_unpacklo_epi64(even, odd));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 8 + 8), _mm_unpackhi_epi64(even, odd));
    }
    oneByOne(2 * i, n);
    return out;
  }
  // Two result pixels at a time: each one's left and right texels side by side, times their
  // weights, the halves summed (each channel x 256, at most 65,280: products and sums stay
  // within 16 bits).
  size_t x = 0;
  for (; x + 2 <= n; x += 2) {
    uint32_t l0, r0, l1, r1;
    __builtin_memcpy(&l0, line + left_[x], 4), __builtin_memcpy(&r0, line + right_[x], 4);
    __builtin_memcpy(&l1, line + left_[x + 1], 4), __builtin_memcpy(&r1, line + right_[x + 1], 4);
    auto blend = [&](uint32_t l, uint32_t r, size_t p) {
      const __m128i lr = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(l)), _mm_cvtsi32_si128(int(r))), zero);
      const __m128i products = _mm_mullo_epi16(
          lr, _mm_set_epi16(int16_t(weights_[2 * p + 1]), int16_t(weights_[2 * p + 1]),
                            int16_t(weights_[2 * p + 1]), int16_t(weights_[2 * p + 1]),
                            int16_t(weights_[2 * p]), int16_t(weights_[2 * p]),
                            int16_t(weights_[2 * p]), int16_t(weights_[2 * p])));
      return _mm_add_epi16(products, _mm_srli_si128(products, 8));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4),
                     _mm_unpacklo_epi64(blend(l0, r0, x), blend(l1, r1, x + 1)));
  }
  oneByOne(x, n);
  return out;
}

void LinearScaler::Scale(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                         uint32_t dstWidth, uint32_t dstHeight, uint32_t firstRow,
                         uint32_t rowCount) {
  if (!srcWidth || !srcHeight || !dstWidth || !dstHeight) return;
  if (forWidth_ != dstWidth || forSrcWidth_ != srcWidth) {
    left_.resize(dstWidth), right_.resize(dstWidth), weights_.resize(2 * size_t(dstWidth));
    for (uint32_t x = 0; x < dstWidth; ++x) {
      uint32_t a, b, w;
      Sample(x, srcWidth, dstWidth, &a, &b, &w);
      left_[x] = a * 4, right_[x] = b * 4;
      weights_[2 * x] = uint16_t(256 - w), weights_[2 * x + 1] = uint16_t(w);
    }
    for (auto& r : rows_) r.assign(size_t(dstWidth) * 4, 0);
    forWidth_ = dstWidth, forSrcWidth_ = srcWidth;
  }
  rowOf_[0] = rowOf_[1] = -1;  // another picture
  const size_t n = size_t(dstWidth) * 4;
  const uint32_t endRow = firstRow + std::min(rowCount, dstHeight - std::min(firstRow, dstHeight));
  for (uint32_t y = firstRow; y < endRow; ++y) {
    uint32_t a, b, w;
    Sample(y, srcHeight, dstHeight, &a, &b, &w);
    const uint16_t* top = Across(src, srcWidth, a);
    const uint16_t* bottom = Across(src, srcWidth, b);
    uint8_t* out = dst + size_t(y - firstRow) * n;
    size_t i = 0;
    // On a texel row: that row, back to eight bits (its weight, 256, would not fit below).
    if (w == 0) {
      const __m128i half = _mm_set1_epi16(128);
      for (; i + 16 <= n; i += 16) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(_mm_adds_epu16(t0, half), 8),
                                          _mm_srli_epi16(_mm_adds_epu16(t1, half), 8)));
      }
      for (; i < n; ++i) out[i] = uint8_t((top[i] + 128) >> 8);
      continue;
    }
    // Sixteen channels at a time: the high halves of each row times its weight (x 256) are its
    // share in 1/256ths of a level; their sum rounded back to eight bits.
    const __m128i up = _mm_set1_epi16(int16_t((256 - w) << 8)),
                  down = _mm_set1_epi16(int16_t(w << 8));
    const __m128i half = _mm_set1_epi16(128);
    auto blend = [&](size_t at) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
      const __m128i sum = _mm_add_epi16(_mm_mulhi_epu16(t, up), _mm_mulhi_epu16(u, down));
      return _mm_srli_epi16(_mm_adds_epu16(sum, half), 8);
    };
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(blend(i), blend(i + 8)));
    for (; i < n; ++i)
      out[i] = uint8_t(((top[i] * (256 - w) >> 8) + (bottom[i] * w >> 8) + 128) >> 8);
  }
}

}  // namespace gfx
