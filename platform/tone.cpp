// A Beep's values made into a tone that a small speaker plays.
#include "platform/tone.h"

#include <algorithm>
#include <cmath>

bool AudibleTone(float frequency, float ticks, Tone& tone) {
  if (!std::isfinite(frequency) || !std::isfinite(ticks) || frequency <= 0 || ticks <= 0) {
    return false;
  }
  double f = frequency;
  while (f < 140) f *= 2;
  tone = Tone{f, std::max(ticks / 18.2, 0.05)};
  return true;
}
