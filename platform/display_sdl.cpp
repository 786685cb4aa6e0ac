// STUB
#include "platform/display.h"
#include <cstdlib>
// Answers display calls with constants or does nothing; only DisplayEndProgram acts, and it leaves
// through std::exit, so control never returns to its caller.
bool DisplayPointerPresent() { return true; }
RawPointer DisplayPollPointer() { return {0, 0, 0}; }
std::string DisplayPollKey() { return ""; }
void DisplayModeChanged() {}
void DisplayPageShown() {}
void DisplayIdle() {}
void DisplayBeep(float, float) {}
ClockReading DisplayClock() { return {2000, 1, 1, 0, 0, 0, 0}; }
void DisplayProgramRun(const std::string&, const std::string&) {}
void DisplayEndProgram(int status) { std::exit(status); }
