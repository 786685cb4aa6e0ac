// The tone a back end sounds for a Beep: its frequency and its length.
#pragma once

struct Tone {
  double frequency;  // hertz
  double seconds;
};

// The tone for a Beep of frequency hertz lasting ticks clock ticks (1/18.2 second): low tones an
// octave up until a small speaker can give them, and every tone long enough to be heard. False
// for values that give no tone (not finite, not positive).
bool AudibleTone(float frequency, float ticks, Tone& tone);
