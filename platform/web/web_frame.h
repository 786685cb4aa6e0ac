// What the page shows and when: the visible page with the program's cursor over it as RGBA bytes
// for the canvas, whether that differs from what was shown last, and the pacing of the browser's
// turns. Plain C++, so that it is tested without a browser.
#pragma once
#include <cstdint>

#include "platform/cursor_picture.h"
#include "platform/graphics_surface.h"
#include "platform/pointer_and_system.h"

// What the canvas shows now.
struct WebFrame {
  bool valid;           // something was presented
  bool dirty;           // the canvas was changed or resized: present even an equal picture
  int16_t height;       // rows shown
  uint32_t seenChange;  // surface.changeCount when the picture was last compared
  int16_t seenPage;
  CursorView cursor;
  int16_t firstRow, rowCount;  // the rows the last composition changed, to be drawn again
  uint8_t pixels[kScreenWidth * kMode12Height];    // the page as shown, without the cursor
  uint8_t composed[kScreenWidth * kMode12Height];  // the canvas's 480 rows: the page with the
                                                   // cursor, stretched from 350 rows in mode 9
  uint8_t next[kScreenWidth * kMode12Height];      // the composition being made
  alignas(4) uint8_t rgba[kScreenWidth * kMode12Height * 4];  // the same as the canvas's bytes
};
extern WebFrame webFrame;

// Whether presenting now would show anything other than what the canvas shows.
bool WebFrameDiffers(const CursorView& cursor);

// Composes the visible page with the cursor into webFrame.rgba (always 480 rows, the 350-row
// mode stretched) and records it as shown; firstRow and rowCount name the canvas rows that differ
// from the last composition (all of them after a change of height or mode).
void ComposeWebFrame(const CursorView& cursor);

// When the browser gets its turn. The program polls without waiting; the window rests half a
// millisecond at every poll that finds no input. A browser's timers are coarse (4 ms after a few
// nested ones) and each turn costs, so the rest owed is gathered and taken in slices, which input
// ends early, and a slice that overruns is paid back by the polls after it: idle polls still run
// at the window's rate on average.
struct WebPacing {
  int64_t owedNanos;    // rest earned by idle polls and not yet taken (negative: overpaid)
  int64_t lastYield;    // when the browser last had its turn
  int64_t lastPresent;  // when the canvas was last drawn
  int64_t lastPage;     // when the last page exchange was shown
};
extern WebPacing webPacing;

constexpr int64_t kFrameNanos = 1000000000 / 60;
constexpr int64_t kIdlePollNanos = 500000;
constexpr int64_t kRestSliceNanos = 250000000;  // input ends a rest early
constexpr int64_t kLongestRunNanos = 30000000;  // the browser's turn comes at least this often

// Nanoseconds to rest after a poll at time now (idle: no input arrived), or -1 for none. 0 means
// a turn for the browser without a rest.
int64_t RestAfterPoll(bool idle, int64_t now);
// The browser had its turn from time from to time to.
void NoteYield(int64_t from, int64_t to);
// Input arrived: the rest owed so far is forgiven, so that the polls after it run at once and a
// short click is seen while it lasts, not after a rest that outlasts it.
void NoteInput();
