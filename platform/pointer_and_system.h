// The pointer device behind its driver gateway, the keyboard, the tone, external programs, the
// command line, the date and time, and the text screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pointer service's own state (the driver side of MouseDriverCall).
struct PointerState {
  bool present;             // a device answered the reset
  int16_t hideLevel;        // 0: the cursor is drawn; reset sets 1, Hide adds, Show subtracts
  int16_t hotX, hotY;       // hot spot inside the 16 x 16 cell
  uint16_t screenMask[16];  // AND mask rows, bit 15 leftmost
  uint16_t cursorMask[16];  // XOR mask rows, bit 15 leftmost
};
extern PointerState pointer;

// The four values handed to the driver and the four it leaves (function number in ax).
struct MouseRegisters {
  int16_t ax, bx, cx, dx;
};
// Functions 0 reset, 1 show, 2 hide, 3 status, 9 set cursor (masks: 32 words, screen then
// cursor). Any other function number is ignored.
void MouseDriverCall(MouseRegisters& registers, const uint16_t* masks = nullptr);

// One MouseStatus reading: buttons -1 down, 0 up; position in pixels of the current mode.
struct PointerSample {
  int16_t left, right, x, y;
};

int16_t MouseReset();  // -1 when a device answered
void MouseShow();
void MouseHide();
PointerSample MouseStatus();
void MouseSetCursor(int16_t hotX, int16_t hotY, const uint16_t masks[32]);
void LoadCursorFile(std::string_view name);
void WaitButtonsReleased();
void WaitForKeyOrClick();

// "" when no key waits, one character, or NUL followed by the scan code.
std::string ReadKey();

// A tone; the duration is in clock ticks of 1/18.2 second. Never blocks.
void Beep(float frequency, float ticks);

// Runs the program (its name may carry words of its own, split at blanks, never through a
// shell) with argument as one more word when it is not empty, and waits for it. False when it
// could not be started at all, which is failure 53.
bool RunProgram(std::string_view program, std::string_view argument);

void PrintTextLine(std::string_view text);

// The program's arguments, set by the entry point before anything else runs.
extern std::vector<std::string> programArguments;
// The arguments joined by single blanks, leading blanks removed, a to z in upper case.
std::string CommandLineText();

std::string DateText();  // mm-dd-yyyy
std::string TimeText();  // hh:mm:ss, seconds rounded (hundredths of 50 or more round up)
