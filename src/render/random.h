#pragma once
// The one random generator of the scene: a linear congruential generator that starts at 1 and is
// never reseeded, so every run draws the same sequence.
#include <cstdint>

namespace scene_random {

// Integer 0 to 32767.
int Rand();
// Uniform in [0, 1]: Rand() / 32767.
float Uniform();
// a + u * (b - a).
float Range(float a, float b);
// +1 when the integer drawn is even, -1 when it is odd.
float Sign();
// Back to the state the process started with (tests and snapshots only).
void Reset();

}  // namespace scene_random
