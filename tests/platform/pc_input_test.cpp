// The button latch: taps between two polls, the short click, and input while an external
// program runs.
#include "platform/pc_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kMs = 1000000;
constexpr uint32_t kLeft = 1, kRight = 2;

// One event or poll at a time in milliseconds: a press or release of a button (keeping input or
// not, as while an external program runs), a forget, or a poll with the buttons it must report.
struct Step {
  enum Kind { kPress, kRelease, kPressUnkept, kForget, kPoll } kind;
  int64_t ms;
  uint32_t bit;  // the button; for a poll, the buttons it reports
};

void RunSteps(const std::vector<Step>& steps, const char* what) {
  ButtonLatch buttons;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const int64_t now = s.ms * kMs;
    switch (s.kind) {
      case Step::kPress:
      case Step::kPressUnkept:
        TakeButtonEvent(buttons, s.bit, true, s.kind == Step::kPress, now);
        break;
      case Step::kRelease:
        TakeButtonEvent(buttons, s.bit, false, true, now);
        break;
      case Step::kForget:
        ForgetPresses(buttons);
        break;
      case Step::kPoll:
        EXPECT_EQ(TakeButtons(buttons, now), s.bit) << what << ", step " << i;
        break;
    }
  }
}

}  // namespace

TEST(ButtonLatch, TapsShortClicksAndPressesWhileAProgramRuns) {
  using S = Step;
  // A tap the polls missed is reported once, by the next poll, however late.
  RunSteps(
      {{S::kPress, 0, kLeft}, {S::kRelease, 1, kLeft}, {S::kPoll, 500, kLeft}, {S::kPoll, 501, 0}},
      "late poll after a tap");
  // A press is reported for 50 ms after it went down, though released at once; not at 50 ms.
  RunSteps({{S::kPress, 0, kRight},
            {S::kRelease, 1, kRight},
            {S::kPoll, 10, kRight},
            {S::kPoll, 49, kRight},
            {S::kPoll, 50, 0}},
           "short click of the right button");
  RunSteps({{S::kPress, 0, kLeft},
            {S::kRelease, 1, kLeft},
            {S::kPoll, 2, kLeft},
            {S::kPoll, 49, kLeft},
            {S::kPoll, 50, 0}},
           "short click of the left button");
  // A button held is reported while it is down, long after its press.
  RunSteps({{S::kPress, 0, kLeft},
            {S::kPoll, 900, kLeft},
            {S::kRelease, 901, kLeft},
            {S::kPoll, 902, 0}},
           "held button");
  // Presses while an external program runs are not kept: a tap then is never seen, a button
  // still down when the program has ended is.
  RunSteps({{S::kPressUnkept, 0, kLeft}, {S::kRelease, 1, kLeft}, {S::kPoll, 2, 0}},
           "tap while a program runs");
  RunSteps({{S::kPressUnkept, 0, kRight},
            {S::kPoll, 2, kRight},
            {S::kRelease, 3, kRight},
            {S::kPoll, 4, 0}},
           "button held over the program's end");
  // Forgetting drops the taps not yet reported and the short clicks of both buttons.
  RunSteps({{S::kPress, 0, kLeft},
            {S::kRelease, 1, kLeft},
            {S::kPress, 2, kRight},
            {S::kRelease, 3, kRight},
            {S::kForget, 4, 0},
            {S::kPoll, 5, 0}},
           "forgotten taps");
  // The two buttons keep their own times.
  RunSteps({{S::kPress, 0, kRight},
            {S::kPress, 30, kLeft},
            {S::kRelease, 31, kLeft},
            {S::kRelease, 31, kRight},
            {S::kPoll, 40, kLeft | kRight},
            {S::kPoll, 60, kLeft},
            {S::kPoll, 80, 0}},
           "two buttons");
}
