#pragma once
// Colour arithmetic shared by the quad helpers and sprites.
#include <cmath>
#include <cstdint>

// The low 8 bits of v truncated toward zero, as storing a float into a colour byte does. Values
// beyond the integer range (a hostile document's alpha bounds) give 0 rather than undefined
// behaviour.
inline uint32_t TruncatedByte(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

inline uint32_t WithAlpha(uint32_t argb, uint32_t alpha) {
  return (argb & 0x00FFFFFFu) | alpha << 24;
}
