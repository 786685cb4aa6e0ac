// Input as a PC hands it to the program, shared by the back ends that take events: the key codes
// of keys without a character, the key queue's bound, and the button latch by which a tap
// between two polls still counts as a press.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Scan codes of the keys that ReadKey hands over as NUL + code.
constexpr int kScanF1 = 59;  // F1 .. F10 are 59 .. 68
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPageUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanCentre = 76;  // keypad 5 with NumLock off
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPageDown = 81;
constexpr int kScanInsert = 82;
constexpr int kScanDelete = 83;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;

// The key ReadKey hands over for a scan code: NUL, then the code.
std::string ScanKey(int scan);

constexpr size_t kKeyQueueLimit = 16;  // a PC keyboard buffer holds 15; more only adds lag

// A press is reported down for at least this long, so that a tap between two polls counts.
constexpr int64_t kShortestClickNanos = 50000000;
constexpr int64_t kLongAgo = INT64_MIN / 2;

// The two buttons as the events left them, with the presses a poll has not yet seen.
struct ButtonLatch {
  uint32_t down = 0;                            // bit 0 left, bit 1 right
  uint32_t latched = 0;                         // pressed since the last pointer poll
  int64_t pressedAt[2] = {kLongAgo, kLongAgo};  // each button's last press, in nanoseconds
};

// A button (bit 1 left, 2 right, 0 none) went down or up at time now; a press is latched only
// when input is kept (not while an external program runs).
void TakeButtonEvent(ButtonLatch& buttons, uint32_t bit, bool down, bool keepInput, int64_t now);
// The buttons a pointer poll reports at time now: those down, and a press released since the
// last poll (a tap), for as long as a short click lasts. Clears the latch.
uint16_t TakeButtons(ButtonLatch& buttons, int64_t now);
// Drops the presses not yet reported (after an external program has run).
void ForgetPresses(ButtonLatch& buttons);
