// The window back end's shared record: the window, the input it has taken in, and what the
// presentation last did; the parts of the back end (display, input, picture, sound) share it.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/pc_input.h"

struct WindowState {
  bool open;
  bool failed;  // the window could not be opened: every call then does nothing
  SDL_Window* window;
  bool windowDirty;      // resized, exposed or a new mode: redraw all of the window
  int64_t lastPresent;   // monotonic nanoseconds
  int64_t lastPage;      // when the last page exchange was shown
  int windowX, windowY;  // the pointer in window coordinates
  ButtonLatch buttons;   // as the events left them, with the presses not yet reported
  std::deque<std::string> keys;
  bool closeRequested;
  bool pumpDue;       // the next poll takes in events
  int64_t restOwed;   // nanoseconds of rest the idle polls since the last rest owe
  std::string title;  // the window's title as last set
};
extern WindowState win;
