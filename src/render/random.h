#pragma once
// The one random generator of a scene: a linear congruential generator that starts at 1 and is
// never reseeded, so every run of a scene draws the same sequence.
#include <cstdint>

class DS_Random {
 public:
  // Integer 0 to 32767.
  int Rand() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // Uniform in [0, 1]: Rand() / 32767.
  float Uniform() { return static_cast<float>(Rand()) / 32767.0f; }
  // a + u * (b - a).
  float Range(float a, float b) { return a + Uniform() * (b - a); }
  // +1 when the integer drawn is even, -1 when it is odd.
  float Sign() { return (Rand() % 2 == 0) ? 1.0f : -1.0f; }

 private:
  uint32_t state_ = 1;
};
