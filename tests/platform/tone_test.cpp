// The tone a Beep sounds: low tones raised by octaves, short ones lengthened, bad values silent.
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Tone, LowTonesRiseByOctavesAndShortOnesLast50Milliseconds) {
  struct Case {
    float frequency, ticks;
    double expectFrequency, expectSeconds;
  };
  const Case cases[] = {
      {37, 1, 148, 1 / 18.2},       // the error beep: two octaves up, one tick long
      {37, 0.5f, 148, 0.05},        // shorter than 50 ms: made 50 ms
      {140, 18.2f, 140, 1.0},       // at the limit: kept
      {139.9f, 0.5f, 279.8, 0.05},  // just below: one octave up
      {880, 36.4f, 880, 2.0},
  };
  for (const Case& c : cases) {
    Tone tone{};
    ASSERT_TRUE(AudibleTone(c.frequency, c.ticks, tone)) << c.frequency;
    EXPECT_NEAR(tone.frequency, c.expectFrequency, 1e-3) << c.frequency;
    EXPECT_NEAR(tone.seconds, c.expectSeconds, 1e-6) << c.frequency;
  }
}

TEST(Tone, ValuesThatGiveNoToneAreSilent) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pairs[][2] = {{0, 1}, {-5, 1}, {440, 0}, {440, -1}, {inf, 1}, {nan, 1}, {440, inf}};
  for (const auto& p : pairs) {
    Tone tone{};
    EXPECT_FALSE(AudibleTone(p[0], p[1], tone)) << p[0] << " " << p[1];
  }
}
