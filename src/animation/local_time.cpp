/*
 * Reads the computer's local time of day; false when the clock or its conversion fails.
 */
#include "animation/local_time.h"

#include <ctime>

bool SystemLocalTime(TimeOfDay& out) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || !localtime_r(&now, &local)) return false;
  out = {local.tm_hour, local.tm_min, local.tm_sec};
  return true;
}
