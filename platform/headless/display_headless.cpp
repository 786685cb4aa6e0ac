// The headless back end: input from a script, screenshots as PNG files, a trace of beeps and
// external programs; no window and no sound.
#include "platform/headless/display_headless.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/clock.h"
#include "platform/graphics_surface.h"
#include "platform/headless/headless_script.h"
#include "platform/headless/png_file.h"
#include "platform/programs.h"

HeadlessConfig headless;
std::string headlessFailureShown;

namespace {

constexpr int64_t kProgramPollNanos = 10 * 1000 * 1000;

int64_t pollCount = 0;
int64_t pollsAfterScript = 0;  // polls that found the script already finished
FILE* traceFile = nullptr;     // opened at the first trace line
std::string traceFilePath;     // the path traceFile was opened with

void TraceLine(const std::string& line) {
  if (headless.tracePath.empty()) return;
  if (traceFile != nullptr && traceFilePath != headless.tracePath) {
    std::fclose(traceFile);
    traceFile = nullptr;
  }
  if (traceFile == nullptr) {
    traceFilePath = headless.tracePath;
    traceFile = std::fopen(headless.tracePath.c_str(), "a");
    if (traceFile == nullptr) {
      std::fprintf(stderr, "korvane-headless: cannot open trace %s\n", headless.tracePath.c_str());
      HeadlessExit(2);
    }
  }
  // Flushed line by line so that the trace survives however the program ends.
  std::fprintf(traceFile, "%s\n", line.c_str());
  std::fflush(traceFile);
}

// Every poll: the script runs first; a run-out script allows maxPolls further polls.
void Poll() {
  ++pollCount;
  if (ScriptFinished() && ++pollsAfterScript > headless.maxPolls) {
    std::fprintf(
        stderr,
        "korvane-headless: the script ran out and the program did not end within %lld more polls\n",
        static_cast<long long>(headless.maxPolls));
    HeadlessExit(3);
  }
  RunScriptAtPoll();
}

}  // namespace

void HeadlessReset() {
  if (traceFile != nullptr) std::fclose(traceFile);
  traceFile = nullptr;
  headless = HeadlessConfig{".", "", false, ClockReading{2000, 1, 1, 0, 0, 0, 0}, false, 1000000};
  script = ScriptState{};
  pollCount = 0;
  pollsAfterScript = 0;
  headlessFailureShown.clear();
}

bool HeadlessLoadScript(std::string_view text, std::string& error) {
  std::vector<ScriptLine> lines;
  if (!ParseScript(text, lines, error)) return false;
  script.lines = std::move(lines);
  script.next = 0;
  script.holdLeft = 0;
  pollsAfterScript = 0;
  return true;
}

int64_t HeadlessPollCount() { return pollCount; }

int16_t HeadlessScreenHeight() {
  return surface.height == kMode9Height ? kMode9Height : kMode12Height;
}

bool HeadlessWriteShot(const std::string& path) {
  return WritePalettePng(path, VisiblePixels(), kScreenWidth, HeadlessScreenHeight());
}

void HeadlessExit(int status) {
  if (traceFile != nullptr) std::fflush(traceFile);
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

bool DisplayPointerPresent() { return !headless.noMouse; }

RawPointer DisplayPollPointer() {
  Poll();
  // The screen may have shrunk since the last move (mode 9).
  int16_t lastRow = int16_t(HeadlessScreenHeight() - 1);
  if (script.pointerY > lastRow) script.pointerY = lastRow;
  // Without a device no button can be down.
  uint16_t buttons = headless.noMouse ? uint16_t(0) : script.buttons;
  return RawPointer{script.pointerX, script.pointerY, buttons};
}

std::string DisplayPollKey() {
  Poll();
  if (script.keys.empty()) return "";
  std::string key = std::move(script.keys.front());
  script.keys.pop_front();
  return key;
}

void DisplayModeChanged() {}
void DisplayPageShown() {}

void DisplayBeep(float frequency, float ticks) {
  char line[64];
  std::snprintf(line, sizeof line, "beep %g %g", double(frequency), double(ticks));
  TraceLine(line);
}

void DisplayShowMapName(std::string_view) {}  // no window, no title

// No title to show a failure in; kept for the tests.
void DisplayShowFailure(std::string_view message, int16_t) { headlessFailureShown = message; }

void DisplayClosingScreen() {}

ClockReading DisplayClock() { return headless.clockFixed ? headless.fixedClock : LocalClock(); }

bool DisplayRunProgram(std::string_view program, std::string_view argument) {
  std::string line = "run " + std::string(program);
  if (!argument.empty()) line.append(" ").append(argument);
  TraceLine(line);
  RunningProgram running;
  if (!StartProgram(ProgramWords(program, argument), running)) return false;
  while (!ProgramFinished(running)) SleepUntilNanos(MonotonicNanos() + kProgramPollNanos);
  return true;
}

void DisplayEndProgram(int status) { HeadlessExit(status); }
