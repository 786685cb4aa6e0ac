// The seam between the program and the machine: one implementation per back end, each in its
// own folder (platform/sdl/ for the window, platform/headless/ for scripted runs and tests),
// chosen at link time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

// What the pointer device reports at one poll.
struct RawPointer {
  int16_t x;         // pixel column in the current screen mode, clamped to the screen
  int16_t y;         // pixel row in the current screen mode, clamped to the screen
  uint16_t buttons;  // bit 0 left, bit 1 right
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

// A tone, never blocking.
void DisplayBeep(float frequency, float ticks);

// What the window's title says about the map the program works on (the file Save writes, or why
// it writes none); empty: nothing.
void DisplayShowMapName(std::string_view name);

// A failure the user should see outside the picture, such as "could not save: Disk full": the
// window shows it in its title for a few seconds (and on standard error when that is a
// terminal), a page beside its canvas with the error log's line for code, the failure's number;
// a back end without either ignores it.
void DisplayShowFailure(std::string_view message, int16_t code);

// The closing screen is up: the window's next close request ends the program at once.
void DisplayClosingScreen();

// Today's date and the time of day.
ClockReading DisplayClock();

// Runs the program (its words split at blanks, never through a shell) with argument as one more
// word when it is not empty, and waits for it; the window keeps answering meanwhile and input
// that arrives is dropped. False when it could not be started at all.
bool DisplayRunProgram(std::string_view program, std::string_view argument);

// Ends the program with the exit status (0 ordinary end, 1 failure).
[[noreturn]] void DisplayEndProgram(int status);
