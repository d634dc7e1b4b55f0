/*
 * A file-wide generator with the same recurrence as DS_Random; Reset returns it to seed 1 and so
 * replays the sequence.
 */
#include "render/random.h"

namespace scene_random {
namespace {
uint32_t state = 1;
}

int Rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

float Uniform() { return static_cast<float>(Rand()) / 32767.0f; }

float Range(float a, float b) { return a + Uniform() * (b - a); }

float Sign() { return (Rand() % 2 == 0) ? 1.0f : -1.0f; }

void Reset() { state = 1; }

}  // namespace scene_random
