// The back end of korvane-export: nothing is shown and no input comes; beeps are silent.
#include "platform/export/display_export.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

FileReplacement* pendingOutput = nullptr;

bool DisplayPointerPresent() { return false; }
RawPointer DisplayPollPointer() { return RawPointer{0, 0, 0}; }
std::string DisplayPollKey() { return ""; }
void DisplayModeChanged() {}
void DisplayPageShown() {}
void DisplayBeep(float, float) {}
void DisplayShowMapName(std::string_view) {}
void DisplayShowFailure(std::string_view, int16_t) {}  // the log or standard error holds it
void DisplayClosingScreen() {}
ClockReading DisplayClock() { return LocalClock(); }
bool DisplayRunProgram(std::string_view, std::string_view) { return false; }

void DisplayEndProgram(int status) {
  if (pendingOutput != nullptr) DiscardReplacement(*pendingOutput);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}
