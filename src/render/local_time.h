#pragma once
// The time of day a clock shows: the computer's local time, or a fixed one the player chooses
// (snapshots show the same picture at every run).
#include <functional>

struct TimeOfDay {
  int hours = 0;  // 0 to 23
  int minutes = 0;
  int seconds = 0;
};

// Fills in the time of day; false when it cannot be read, and a clock's hands then stay.
using LocalTimeSource = std::function<bool(TimeOfDay&)>;
