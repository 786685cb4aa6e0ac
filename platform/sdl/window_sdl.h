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
  // The window manager asked to close the window: the key polls hand over Escape until the
  // closing screen is up, so the program goes there the way Escape takes it.
  bool closeRequested;
  bool closingScreen;  // the closing screen is up
  bool endNow;         // a second close request, or one at the closing screen: end at the next poll
  uint32_t marginPresses;  // buttons pressed outside the picture, not handed over
  bool pumpDue;            // the next poll takes in events
  int64_t restOwed;        // nanoseconds of rest the idle polls since the last rest owe
  std::string mapText;     // the title's part about the map, as the program last gave it
  std::string failure;     // the last failure's message, shown in the title until failureUntil
  std::string failureMap;  // mapText when it came
  int64_t failureUntil;
  std::string title;  // the window's title as last set
};
extern WindowState win;
