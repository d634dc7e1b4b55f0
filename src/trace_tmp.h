/*
 * Writes a stderr trace line: milliseconds since the first call, then absolute monotonic seconds.
 */
#pragma once
#include <cstdio>
#include <ctime>
inline void StartTrace(const char* what) {
  timespec ts; clock_gettime(CLOCK_MONOTONIC, &ts);
  static double t0 = ts.tv_sec + ts.tv_nsec * 1e-9;
  double now = ts.tv_sec + ts.tv_nsec * 1e-9;
  std::fprintf(stderr, "TRACE %7.1f %s %.4f\n", (now - t0) * 1e3, what, now);
}
