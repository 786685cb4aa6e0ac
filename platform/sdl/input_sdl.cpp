// SDL's events taken in as PC keys, button presses, the pointer's place and window changes.
#include "platform/sdl/input_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/graphics_surface.h"
#include "platform/picture_scale.h"
#include "platform/sdl/window_sdl.h"

namespace {

void PushKey(std::string key) {
  if (win.keys.size() < kKeyQueueLimit) win.keys.push_back(std::move(key));
}

// A key that carries no text event: its code, or "" when a text event brings its character (or
// it is no key of a PC keyboard, like a lone Shift).
std::string DirectKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_TAB:
      return "\t";
    case SDLK_UP:
      return ScanKey(kScanUp);
    case SDLK_DOWN:
      return ScanKey(kScanDown);
    case SDLK_LEFT:
      return ScanKey(kScanLeft);
    case SDLK_RIGHT:
      return ScanKey(kScanRight);
    case SDLK_HOME:
      return ScanKey(kScanHome);
    case SDLK_END:
      return ScanKey(kScanEnd);
    case SDLK_PAGEUP:
      return ScanKey(kScanPageUp);
    case SDLK_PAGEDOWN:
      return ScanKey(kScanPageDown);
    case SDLK_INSERT:
      return ScanKey(kScanInsert);
    case SDLK_DELETE:
      return ScanKey(kScanDelete);
    case SDLK_F11:
      return ScanKey(kScanF11);
    case SDLK_F12:
      return ScanKey(kScanF12);
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return ScanKey(kScanF1 + (sym - SDLK_F1));
  return "";
}

// The navigation code of a keypad digit or point, the key it is with NumLock off; "" for any
// other key.
std::string KeypadKey(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return ScanKey(kScanHome);
    case SDL_SCANCODE_KP_8:
      return ScanKey(kScanUp);
    case SDL_SCANCODE_KP_9:
      return ScanKey(kScanPageUp);
    case SDL_SCANCODE_KP_4:
      return ScanKey(kScanLeft);
    case SDL_SCANCODE_KP_5:
      return ScanKey(kScanCentre);
    case SDL_SCANCODE_KP_6:
      return ScanKey(kScanRight);
    case SDL_SCANCODE_KP_1:
      return ScanKey(kScanEnd);
    case SDL_SCANCODE_KP_2:
      return ScanKey(kScanDown);
    case SDL_SCANCODE_KP_3:
      return ScanKey(kScanPageDown);
    case SDL_SCANCODE_KP_0:
      return ScanKey(kScanInsert);
    case SDL_SCANCODE_KP_PERIOD:
      return ScanKey(kScanDelete);
    default:
      return "";
  }
}

void ToggleFullScreen() {
  bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  win.windowDirty = true;
}

// The window manager asks to close the window (its close button): the first request takes the
// program to its closing screen, as Escape does, dropping the keys not yet read; a second one,
// or one while the closing screen is up, ends the program at once.
void TakeCloseRequest() {
  if (win.closeRequested || win.closingScreen) {
    win.endNow = true;
    return;
  }
  win.closeRequested = true;
  win.keys.clear();
}

// A window event: a close request, or a change that needs the whole picture drawn again.
void TakeWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      TakeCloseRequest();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      KeepMinimumSize();
      win.windowDirty = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      win.windowDirty = true;
      break;
    default:  // the pointer entering or leaving, focus, moves: the picture stays as it is
      break;
  }
}

// Whether a window point lies on the picture, not in the black margin around it.
bool OnPicture(int x, int y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  const PicturePlace p = PlaceInOutput(w, h);
  return x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
}

// A button going down or up; a press is latched (when input is kept) so a tap between two
// polls still counts. A press in the margin around the picture is not handed over (the
// program would see it on the picture's edge), nor is its release; the pointer still moves.
void TakeButton(const SDL_MouseButtonEvent& b, bool keepInput) {
  win.windowX = b.x;
  win.windowY = b.y;
  uint32_t bit = b.button == SDL_BUTTON_LEFT ? 1u : b.button == SDL_BUTTON_RIGHT ? 2u : 0u;
  const bool down = b.type == SDL_MOUSEBUTTONDOWN;
  if (down && !OnPicture(b.x, b.y)) {
    win.marginPresses |= bit;
    return;
  }
  if (!down && (win.marginPresses & bit)) {
    win.marginPresses &= ~bit;
    return;
  }
  TakeButtonEvent(win.buttons, bit, down, keepInput, MonotonicNanos());
}

}  // namespace

void KeepMinimumSize() {
  if (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  // A window manager keeps to the size hints; without one the window is given its size back.
  if (w < kScreenWidth || h < kMode12Height) {
    SDL_SetWindowSize(win.window, std::max<int>(w, kScreenWidth), std::max<int>(h, kMode12Height));
  }
}

bool PumpEvents(bool keepInput) {
  if (!win.open) return false;
  bool input = false;
  SDL_Event e;
  // A key and the text event it gives are queued together: the text, when it comes, carries the
  // key, so that a keystroke hands over exactly one key.
  std::string keypad;     // a keypad key whose text event (NumLock on) would carry it instead
  bool justSent = false;  // the previous event was a key handed over without text
  bool closed = false;    // a close request came in this batch
  SDL_PumpEvents();
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    bool sent = false;
    if (!keypad.empty() && e.type != SDL_TEXTINPUT) {
      if (keepInput) PushKey(keypad);
      keypad.clear();
    }
    switch (e.type) {
      case SDL_QUIT:
        // Closing the last window brings this too, after the window's own close request.
        if (!closed) TakeCloseRequest();
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        TakeWindowEvent(e.window);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        win.windowDirty = true;
        break;
      case SDL_MOUSEMOTION:
        win.windowX = e.motion.x;
        win.windowY = e.motion.y;
        input = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        TakeButton(e.button, keepInput);
        input = true;
        break;
      case SDL_KEYDOWN: {
        input = true;
        const SDL_Keysym& k = e.key.keysym;
        if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
          if (!e.key.repeat) ToggleFullScreen();
          break;
        }
        std::string key = DirectKey(k.sym);
        if (!key.empty()) {
          if (keepInput) PushKey(key);
          sent = true;
        } else {
          keypad = KeypadKey(k.scancode);
        }
        break;
      }
      case SDL_TEXTINPUT:
        input = true;
        if (!keypad.empty()) {
          keypad.clear();
        } else if (justSent) {
          break;
        }
        if (!keepInput) break;
        for (const char* c = e.text.text; *c; ++c) {
          unsigned char code = static_cast<unsigned char>(*c);
          if (code >= 32 && code < 127) PushKey(std::string(1, char(code)));
        }
        break;
      default:
        break;
    }
    justSent = sent;
  }
  if (!keypad.empty() && keepInput) PushKey(keypad);
  return input;
}
