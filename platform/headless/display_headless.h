// Controls of the headless back end, for the harness's entry point and for tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"

struct HeadlessConfig {
  std::string shotsDir;     // where "shot NAME" writes NAME.png; "." when not given
  std::string tracePath;    // --trace: beeps and external programs, one line each; "" none
  bool clockFixed;          // --clock given
  ClockReading fixedClock;  // what DisplayClock reports when clockFixed
  bool noMouse;             // --no-mouse: no pointer device answers the reset
  int64_t maxPolls;         // polls allowed after the script has run out (default 1,000,000)
};
extern HeadlessConfig headless;

// The message DisplayShowFailure was last given ("" since the reset), for tests.
extern std::string headlessFailureShown;

// Puts the back end in its start state: pointer at (0, 0) with no button down, no keys, no
// script, poll counters at zero, the default configuration.
void HeadlessReset();

// Replaces the script with text (script lines as the harness takes them) and starts it from its
// first line at the next poll. Returns false with "line N: ..." in error for a bad line; nothing
// is loaded then.
bool HeadlessLoadScript(std::string_view text, std::string& error);

// Polls made so far (MouseStatus and ReadKey calls).
int64_t HeadlessPollCount();

// Writes the visible page to path as a PNG at its native size with the standard palette.
bool HeadlessWriteShot(const std::string& path);

// Rows of the current screen mode (480 before the first mode is set).
int16_t HeadlessScreenHeight();

// Flushes the trace and standard output, then ends the process with status.
[[noreturn]] void HeadlessExit(int status);
