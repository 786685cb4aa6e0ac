// The web page back end: the screen drawn into the page's canvas, the pointer and keys from the
// page's events, tones through Web Audio, and the page's own text editor in place of external
// programs. The program keeps polling; through Asyncify each rest hands the browser its turn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/graphics_surface.h"
#include "platform/headless/headless_script.h"
#include "platform/number_text.h"
#include "platform/tone.h"
#include "platform/web/web_frame.h"
#include "platform/web/web_input.h"
#include "platform/web/web_page.h"

namespace {

constexpr int64_t kEditorPollNanos = 50 * 1000 * 1000;

int16_t ShownHeight() { return surface.height > 0 ? surface.height : kMode12Height; }

// Gives the browser its turn, resting up to nanos (to the next whole millisecond); input ends
// the rest early.
void TakeTurn(int64_t nanos) {
  int64_t from = MonotonicNanos();
  korvane_web_rest(int((std::max<int64_t>(nanos, 0) + 999999) / 1000000));
  NoteYield(from, MonotonicNanos());
}

// Takes in every event the page queued, at time now. True when any input arrived. A script's
// run ignores the page's own input.
bool PumpEvents(bool keepInput, int64_t now) {
  bool input = false;
  double numbers[7];
  char key[32];
  while (int kind = korvane_web_next_event(numbers, key, int(sizeof key))) {
    WebEvent event{WebEventKind(kind),  numbers[0],      numbers[1],      numbers[2], numbers[3],
                   int32_t(numbers[4]), numbers[5] != 0, numbers[6] != 0, key};
    input = TakeWebEvent(event, keepInput && !webScriptMode, now) || input;
  }
  return input && !webScriptMode;
}

// The program's cursor as the canvas shows it: not while the page's pointer is off the canvas
// (over the page's own controls, where the page's cursor is the one), nor after the end.
CursorView CurrentCursor() {
  int16_t x = 0, y = 0;
  if (webScriptMode) {
    x = script.pointerX;
    y = std::min<int16_t>(script.pointerY, int16_t(ShownHeight() - 1));
  } else {
    WebPointerPixel(ShownHeight(), x, y);
  }
  CursorView cursor = CursorAt(x, y);
  if (!webScriptMode && !webInput.over) cursor.shown = false;
  return cursor;
}

// Draws the canvas at time now with the given cursor when the picture changed (a still picture
// costs nothing), only the rows that changed. True when it drew.
bool PresentWith(const CursorView& cursor, int64_t now) {
  if (!WebFrameDiffers(cursor)) return false;
  ComposeWebFrame(cursor);
  if (webFrame.rowCount > 0) {
    korvane_web_present(webFrame.rgba, kMode12Height, webFrame.firstRow, webFrame.rowCount);
  }
  webPacing.lastPresent = now;
  return true;
}

bool PresentIfChanged(int64_t now) { return PresentWith(CurrentCursor(), now); }

// Presents when a frame is due at time now, at most 60 a second.
bool PresentWhenDue(int64_t now) {
  return now - webPacing.lastPresent >= kFrameNanos && PresentIfChanged(now);
}

// The duties every poll shares: input in, the picture out when due, and the browser's turn
// after a present or when enough idle polls have earned a rest. Returns the time of the poll
// (one clock reading serves it all: a poll must cost little, the program makes thousands).
int64_t Poll() {
  int64_t now = MonotonicNanos();
  bool input = PumpEvents(true, now);
  if (input) NoteInput();
  bool presented = PresentWhenDue(now);
  int64_t rest = RestAfterPoll(!input && !webScriptMode, now);
  if (presented && rest < 0) rest = 0;
  if (rest >= 0) TakeTurn(rest);
  return now;
}

}  // namespace

bool DisplayPointerPresent() { return true; }

RawPointer DisplayPollPointer() {
  int64_t now = Poll();
  if (webScriptMode) {
    WebScriptPoll();
    return WebScriptPointer();
  }
  RawPointer p{0, 0, 0};
  WebPointerPixel(ShownHeight(), p.x, p.y);
  p.buttons = TakeWebButtons(now);
  return p;
}

std::string DisplayPollKey() {
  Poll();
  std::string key;
  if (webScriptMode) {
    WebScriptPoll();
    WebScriptTakeKey(key);
  } else if (!webInput.keys.empty()) {
    key = std::move(webInput.keys.front());
    webInput.keys.pop_front();
  }
  return key;
}

void DisplayModeChanged() { webFrame.dirty = true; }

void DisplayPageShown() {
  int64_t target = webPacing.lastPage + kFrameNanos;
  int64_t now = MonotonicNanos();
  // A script's run goes as fast as it can, as in korvane-headless.
  if (now < target && !webScriptMode) {
    TakeTurn(target - now);
  } else {
    target = now;  // late (or the first page): no catching up
    int64_t rest = RestAfterPoll(false, now);
    if (rest >= 0) TakeTurn(rest);
  }
  webPacing.lastPage = target;
  now = MonotonicNanos();
  PumpEvents(true, now);
  // A script's run shows at most 60 pictures a second however fast its pages come.
  if (webScriptMode) {
    PresentWhenDue(now);
  } else {
    PresentIfChanged(now);
  }
}

void DisplayBeep(float frequency, float ticks) {
  Tone tone{};
  // Tones above what a 48 kHz output can carry are left out, as the window leaves them.
  if (!AudibleTone(frequency, ticks, tone) || tone.frequency >= 24000) return;
  korvane_web_beep(tone.frequency, tone.seconds);
}

void DisplayShowMapName(std::string_view name) {
  static std::string shown;  // the title set last, so the page is told only of a change
  std::string title = "Korvane";
  if (!name.empty()) title.append(" - ").append(name);
  if (title == shown) return;
  shown = title;
  korvane_web_title(title.c_str());
}

// Beside the canvas: what failed, and the line the error log has just recorded for it.
void DisplayShowFailure(std::string_view message, int16_t code) {
  std::string text(message);
  text.append(" (ERROR.LOG: Error No. ").append(NumberText(code)).append(" Occured.)");
  korvane_web_show_failure(text.c_str());
}

// The page has no window manager to close it.
void DisplayClosingScreen() {}

ClockReading DisplayClock() { return LocalClock(); }

bool DisplayRunProgram(std::string_view, std::string_view argument) {
  // A script's run takes no input from the page, so the editor would wait for ever: the editor
  // ends at once without a change, as a scripted korvane-headless run's editor does.
  if (webScriptMode) return true;
  // A page runs no programs: the only one the program runs is the text editor, and the page has
  // its own. It works on the file named by the argument while the program waits.
  korvane_web_edit_file(std::string(argument).c_str());
  while (korvane_web_editing()) {
    int64_t now = MonotonicNanos();
    PumpEvents(false, now);
    PresentWhenDue(now);
    TakeTurn(kEditorPollNanos);
  }
  PumpEvents(false, MonotonicNanos());
  ForgetWebPresses();
  return true;
}

void DisplayEndProgram(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // The last picture stays on the canvas, without the cursor: the page's own takes over.
  CursorView cursor = CurrentCursor();
  cursor.shown = false;
  PresentWith(cursor, MonotonicNanos());
  korvane_web_ended(status);
  std::exit(status);
}
