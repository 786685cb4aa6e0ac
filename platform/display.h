// The seam between the program and the machine: one implementation per target, chosen at link time
// (display_sdl.cpp for the window, display_headless.cpp for scripted runs and tests).
#pragma once
#include <cstdint>
#include <string>

// What the pointer device reports at one poll.
struct RawPointer {
  int16_t x;         // pixel column in the current screen mode, clamped to the screen
  int16_t y;         // pixel row in the current screen mode, clamped to the screen
  uint16_t buttons;  // bit 0 left, bit 1 right
};

// The clock as the back end reads it (local time).
struct ClockReading {
  int16_t year, month, day;                  // 4-digit year, 1..12, 1..31
  int16_t hour, minute, second, hundredths;  // 0..23, 0..59, 0..59, 0..99
};

// Whether a pointer device is there at all (MouseReset's answer).
bool DisplayPointerPresent();

// One pointer poll: takes in pending input, presents the picture when it changed (at most 60 a
// second), and yields the processor briefly when nothing new arrived.
RawPointer DisplayPollPointer();

// One keyboard poll, with the same duties as DisplayPollPointer. Returns the next waiting key as
// ReadKey hands it over ("" none, one character, or NUL + scan code), never waits.
std::string DisplayPollKey();

// The screen mode or the visible page changed. SetPages calls it after every page exchange: the
// back end presents the new visible page and paces the frames to 60 a second.
void DisplayModeChanged();
void DisplayPageShown();

// Keeps the window answering its window manager while the program waits (for an external
// program); input that arrives meanwhile is dropped.
void DisplayIdle();

// A tone, never blocking.
void DisplayBeep(float frequency, float ticks);

// Today's date and the time of day.
ClockReading DisplayClock();

// An external program is about to run (the headless layer traces it).
void DisplayProgramRun(const std::string& program, const std::string& argument);

// Ends the program with the exit status (0 ordinary end, 1 failure).
[[noreturn]] void DisplayEndProgram(int status);
