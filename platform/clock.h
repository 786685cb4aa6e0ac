// The machine's clocks: the local date and time of day, and a monotonic count for pacing.
#pragma once
#include <cstdint>

// The clock as the program reads it (local time).
struct ClockReading {
  int16_t year, month, day;                  // 4-digit year, 1..12, 1..31
  int16_t hour, minute, second, hundredths;  // 0..23, 0..59, 0..59, 0..99
};

// Today's date and the time of day from the system clock.
ClockReading LocalClock();

// Nanoseconds since an arbitrary fixed point; never goes back.
int64_t MonotonicNanos();

// Sleeps until MonotonicNanos() reaches target (returns at once when it has).
void SleepUntilNanos(int64_t target);
