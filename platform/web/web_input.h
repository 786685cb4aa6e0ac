// The page's input as the program reads it: pointer events to screen pixels and buttons, DOM keys
// to PC key codes. Plain C++, so that it is tested without a browser.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/pc_input.h"

enum WebEventKind : int32_t {
  kWebNoEvent = 0,
  kWebPointerMove = 1,
  kWebButtonDown = 2,
  kWebButtonUp = 3,
  kWebKeyDown = 4,
  kWebPointerLeave = 5,  // the pointer left the page; it stays where it was for the program
};

// One event as the page queued it. The position is in CSS pixels from the canvas's top left
// corner, with the canvas's CSS size beside it; button is the DOM number (0 left, 2 right).
struct WebEvent {
  WebEventKind kind;
  double x, y, width, height;
  int32_t button;
  bool ctrl, meta;
  std::string key;  // KeyboardEvent.key
};

// The input state the polls read.
struct WebInput {
  double fractionX, fractionY;  // the pointer across the canvas, 0 at the left or top, 1 beyond
  bool over;                    // the page's pointer is over the canvas (not yet: false)
  ButtonLatch buttons;          // as the events left them, with the presses not yet reported
  std::deque<std::string> keys;
};
extern WebInput webInput;

constexpr size_t kWebKeyQueueLimit = kKeyQueueLimit;

// Takes one event in at time now. With keepInput false (while a program runs) keys and presses
// are dropped, though the pointer and released buttons still follow. True for any input.
bool TakeWebEvent(const WebEvent& event, bool keepInput, int64_t now);

// The key the program reads for a DOM key press: one character, NUL + scan code, or "" for a key
// that a PC keyboard would not hand over (a lone Shift, a dead key, Ctrl with a letter).
// The keypad's keys arrive under the names of the keys they stand for, so key alone decides.
std::string PcKeyFor(std::string_view key, bool ctrl, bool meta);

// The pointer in pixels of a screen of 640 columns and height rows, clamped to it.
void WebPointerPixel(int16_t height, int16_t& x, int16_t& y);

// The buttons a pointer poll reports at time now: those down, and a press released since the
// last poll (a tap), for as long as a short click lasts. Clears the latch.
uint16_t TakeWebButtons(int64_t now);

// Drops waiting keys and presses (after a program has run).
void ForgetWebPresses();
