// The SDL2 window back end: the window with its title and icon, the polls that take in input
// and present the picture, frame pacing, the clock and external programs.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/failures.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/programs.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/picture_sdl.h"
#include "platform/sdl/sound_sdl.h"
#include "platform/sdl/window_sdl.h"
#include "platform/text_file.h"

WindowState win{};

namespace {

constexpr int64_t kFrameNanos = 1000000000 / 60;
constexpr int64_t kIdleYieldNanos = 500000;  // what one idle poll rests
// Idle polls rest together once this much is owed; a rest ends early when input comes.
constexpr int64_t kRestBatchNanos = 25000000;
// How often the window looks whether an external program has ended, when no event wakes it.
constexpr int64_t kProgramPollNanos = 50000000;
constexpr int64_t kFailureShownNanos = 8000000000;  // a failure stays in the title this long
constexpr char kTitle[] = "Korvane";

void Refuse(const char* why) {
  std::fprintf(stderr, "korvane: %s\n", why);
  win.failed = true;
  RaiseFailure(kDeviceUnavailable);
}

// The window's icon, the art of the desktop's icon; a window without it works the same.
void SetWindowIcon() {
  SDL_Surface* icon = SDL_LoadBMP(ResourcePath(kWindowIcon).c_str());
  if (!icon) return;
  SDL_SetWindowIcon(win.window, icon);
  SDL_FreeSurface(icon);
}

// The window's first size: the largest whole multiple of 640 x 480 the desktop holds.
void CreateWindow() {
  int scale = 1;
  SDL_Rect desk;
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0) {
    scale = std::max(1, std::min(desk.w / kScreenWidth, desk.h / kMode12Height));
  }
  const char* title = win.title.empty() ? kTitle : win.title.c_str();
  win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kMode12Height * scale, SDL_WINDOW_RESIZABLE);
  if (!win.window) return;
  SDL_SetWindowMinimumSize(win.window, kScreenWidth, kMode12Height);
  SetWindowIcon();
}

void OpenWindow() {
  if (win.open || win.failed) return;
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // a desktop window, not a game
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Refuse(SDL_GetError());
  // Without a display SDL falls back to drawing nowhere; only a caller who asks for that gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!std::getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    return Refuse("no display to open a window on");
  }
  // On X the window's own surface is shared memory the server reads, and a present sends only
  // the rectangles that changed. SDL would otherwise put a renderer between, and where no GPU
  // is at hand that is a software OpenGL costing a core for a spinning picture. Elsewhere SDL
  // backs the surface with a texture of its GPU renderer.
  if (driver && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  CreateWindow();
  if (!win.window || !SDL_GetWindowSurface(win.window)) return Refuse(SDL_GetError());
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  SDL_GetMouseState(&win.windowX, &win.windowY);
  win.open = true;
  win.pumpDue = true;
  ForgetPresses(win.buttons);
  win.windowDirty = true;
}

void EndIfClosed() {
  if (win.endNow) DisplayEndProgram(0);
}

// The title: the program, what the program said about the map, and the last failure while it
// is fresh.
void ShowTitle() {
  std::string title = kTitle;
  if (!win.mapText.empty()) title.append(" - ").append(win.mapText);
  if (!win.failure.empty()) title.append(" - ").append(win.failure);
  if (title == win.title) return;
  win.title = title;
  if (win.open) SDL_SetWindowTitle(win.window, title.c_str());
}

void ForgetStaleFailure() {
  if (!win.failure.empty() && MonotonicNanos() >= win.failureUntil) {
    win.failure.clear();
    ShowTitle();
  }
}

bool PresentDue() { return MonotonicNanos() - win.lastPresent >= kFrameNanos; }

void PresentWhenDue() {
  if (PresentDue() && PictureDiffers()) PresentPicture();
}

// Rests up to nanos, or until an event arrives.
void RestUntilEvent(int64_t nanos) {
  SDL_WaitEventTimeout(nullptr, int(std::max<int64_t>(1, nanos / 1000000)));
}

// The duties every poll shares: input in, the picture out when due, a rest when idle. Idle
// polls rest in batches, each rest cut short by the next event, and input is taken in after each
// rest and after input: a waiting program wakes 40 times a second instead of 2000 and still polls
// as often (the caret of the file-name box blinks by polls), and input is taken in when it comes.
void Poll() {
  OpenWindow();
  if (!win.open) return;
  bool input = false;
  if (win.pumpDue) {
    input = PumpEvents(true);
    EndIfClosed();
    ForgetStaleFailure();
    win.pumpDue = false;
  }
  PresentWhenDue();
  if (input) {
    win.pumpDue = true;
    return;
  }
  win.restOwed += kIdleYieldNanos;
  if (win.restOwed >= kRestBatchNanos) {
    int64_t rest = win.restOwed;
    // A change not yet shown is shown on time.
    if (!PresentDue() && PictureDiffers()) {
      rest = std::min(rest, win.lastPresent + kFrameNanos - MonotonicNanos());
    }
    RestSoundWhenQuiet();
    RestUntilEvent(rest);
    win.restOwed = 0;
    win.pumpDue = true;
  }
}

// Keeps the window answering its window manager while an external program runs; input that
// arrives meanwhile is dropped.
void KeepAnswering() {
  OpenWindow();
  if (!win.open) return;
  // A close while an external program runs ends the program at its next poll, after the wait.
  PumpEvents(false);
  win.keys.clear();
  ForgetPresses(win.buttons);
  PresentWhenDue();
}

}  // namespace

bool DisplayPointerPresent() { return true; }

RawPointer DisplayPollPointer() {
  Poll();
  RawPointer p{0, 0, 0};
  PointerPixel(win.windowX, win.windowY, p.x, p.y);
  // A press released again before this poll (a tap) still counts: it is reported down at this
  // poll and for as long as a short click lasts, since a poll that only wants the position may
  // come first.
  p.buttons = TakeButtons(win.buttons, MonotonicNanos());
  return p;
}

std::string DisplayPollKey() {
  Poll();
  // On its way to the closing screen every key read is Escape: it ends the text box's editing
  // and the 3D view, and then the main loop.
  if (win.keys.empty()) return win.closeRequested ? "\x1b" : "";
  std::string key = win.keys.front();
  win.keys.pop_front();
  return key;
}

void DisplayModeChanged() {
  OpenWindow();
  win.windowDirty = true;
}

void DisplayPageShown() {
  OpenWindow();
  if (!win.open) return;
  int64_t target = win.lastPage + kFrameNanos;
  int64_t now = MonotonicNanos();
  if (now < target) {
    SleepUntilNanos(target);
  } else {
    target = now;  // late (or the first page): no catching up
  }
  win.lastPage = target;
  PumpEvents(true);
  EndIfClosed();
  ForgetStaleFailure();
  if (PictureDiffers()) PresentPicture();  // a still view costs nothing
}

void DisplayShowMapName(std::string_view name) {
  if (name == win.mapText) return;
  // A failure is about the map the title named when it came; before the first title (the map
  // named on the command line) it is about the one named now.
  if (!win.failureMap.empty()) win.failure.clear();
  win.mapText = name;
  ShowTitle();
}

void DisplayShowFailure(std::string_view message, int16_t) {
  win.failure = message;
  win.failureMap = win.mapText;
  win.failureUntil = MonotonicNanos() + kFailureShownNanos;
  ShowTitle();
  // Started from a terminal, the message is there too; from a desktop standard error goes to a
  // log nobody reads, and the title is enough.
  if (isatty(STDERR_FILENO) == 1) {
    std::string line = "korvane: ";
    if (!win.mapText.empty()) line.append(win.mapText).append(": ");
    line.append(message).append("\n");
    std::fputs(line.c_str(), stderr);
  }
}

void DisplayClosingScreen() {
  win.closeRequested = false;
  win.closingScreen = true;
}

ClockReading DisplayClock() { return LocalClock(); }

bool DisplayRunProgram(std::string_view program, std::string_view argument) {
  // Started from a desktop the program has no terminal to show a terminal editor in.
  ProgramSurroundings around{isatty(STDIN_FILENO) == 1, OnPath(kTerminalWindowProgram),
                             EnvironmentValue("VISUAL")};
  RunningProgram running;
  if (!StartProgram(WindowProgramWords(ProgramWords(program, argument), around), running)) {
    return false;
  }
  while (!ProgramFinished(running)) {
    KeepAnswering();
    if (win.open) {
      RestUntilEvent(kProgramPollNanos);
    } else {
      SleepUntilNanos(MonotonicNanos() + kProgramPollNanos);
    }
  }
  return true;
}

void DisplayEndProgram(int status) {
  CloseSound();
  SDL_Quit();
  std::exit(status);
}
