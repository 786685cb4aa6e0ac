// The machine's clocks over the C library's clock_gettime.
#include "platform/clock.h"

#include <ctime>

// Calendar time comes from the realtime clock, while readings and sleeps for pacing share
// CLOCK_MONOTONIC, which setting the system time does not move.
ClockReading LocalClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return ClockReading{int16_t(local.tm_year + 1900),  int16_t(local.tm_mon + 1),
                      int16_t(local.tm_mday),         int16_t(local.tm_hour),
                      int16_t(local.tm_min),          int16_t(local.tm_sec),
                      int16_t(now.tv_nsec / 10000000)};
}

int64_t MonotonicNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntilNanos(int64_t target) {
  timespec t{time_t(target / 1000000000), long(target % 1000000000)};
  // An interrupted sleep returns nonzero; the absolute target lets it resume without lengthening
  // the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}
