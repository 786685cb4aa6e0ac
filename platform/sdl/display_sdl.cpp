// The SDL2 window back end: the screen, the pointer with its cursor, PC keys, the tone, the clock.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "platform/programs.h"

namespace {

constexpr int64_t kFrameNanos = 1000000000 / 60;
constexpr size_t kKeyQueueLimit = 16;  // a PC keyboard buffer holds 15; more only adds lag
constexpr int64_t kIdleYieldNanos = 500000;
constexpr int64_t kShortestClickNanos = 50000000;
constexpr int64_t kProgramPollNanos = 10 * 1000 * 1000;

// What was last presented, so that a poll presents only when something differs.
struct ShownPicture {
  bool valid;
  int16_t height;
  uint8_t pixels[kScreenWidth * kMode12Height];
  bool cursorShown;
  int16_t cursorX, cursorY;
  int16_t hotX, hotY;
  uint16_t screenMask[16], cursorMask[16];
};

struct WindowState {
  bool open;
  bool failed;  // the window could not be opened: every call then does nothing
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  bool windowDirty;     // resized or exposed: present even when the picture is the same
  uint32_t seenChange;  // surface.changeCount when the picture was last compared
  int16_t seenPage;
  int64_t lastPresent;  // monotonic nanoseconds
  int64_t lastPage;
  int windowX, windowY;   // the pointer in window coordinates
  uint32_t buttonsDown;   // bit 0 left, bit 1 right, as the events left them
  uint32_t buttonsLatch;  // pressed since the last pointer poll
  int64_t pressedAt[2];   // when each button's last press was taken in
  std::deque<std::string> keys;
  bool closeRequested;
  bool audioTried;
  SDL_AudioDeviceID audio;
  int audioRate;
  uint32_t frame[kScreenWidth * kMode12Height];
};

WindowState win{};
ShownPicture shown{};

void YieldBriefly() { SleepUntilNanos(MonotonicNanos() + kIdleYieldNanos); }

int16_t ShownHeight() { return surface.height > 0 ? surface.height : kMode12Height; }

// The largest 4:3 rectangle centred in the renderer's output.
SDL_Rect PictureRect() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(win.renderer, &w, &h);
  SDL_Rect r{0, 0, w, w * 3 / 4};
  if (r.h > h) r = {0, 0, h * 4 / 3, h};
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

void ForgetPresses() {
  win.buttonsLatch = 0;
  win.pressedAt[0] = win.pressedAt[1] = -kShortestClickNanos;
}

void OpenWindow() {
  if (win.open || win.failed) return;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // a desktop window, not a game
  // The software fallback then writes to the window through shared memory, not through a
  // software OpenGL, which costs a multiple of it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "korvane: %s\n", SDL_GetError());
    win.failed = true;
    RaiseFailure(kDeviceUnavailable);
    return;
  }
  // Without a display SDL falls back to drawing nowhere; only a caller who asks for that gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!std::getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "korvane: no display to open a window on\n");
    win.failed = true;
    RaiseFailure(kDeviceUnavailable);
    return;
  }
  int scale = 1;
  SDL_Rect desk;
  if (SDL_GetDisplayUsableBounds(0, &desk) == 0) {
    scale = std::max(1, std::min(desk.w / kScreenWidth, desk.h / kMode12Height));
  }
  win.window = SDL_CreateWindow("Korvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kMode12Height * scale, SDL_WINDOW_RESIZABLE);
  if (win.window) {
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (win.renderer) {
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kMode12Height);
  }
  if (!win.texture) {
    std::fprintf(stderr, "korvane: %s\n", SDL_GetError());
    win.failed = true;
    RaiseFailure(kDeviceUnavailable);
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  SDL_GetMouseState(&win.windowX, &win.windowY);
  ForgetPresses();
  win.open = true;
  win.windowDirty = true;
}

// The pointer in pixels of the current mode, clamped to the screen.
void PointerPixel(int16_t& x, int16_t& y) {
  x = 0;
  y = 0;
  if (!win.open) return;
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(win.window, &ww, &wh);
  SDL_GetRendererOutputSize(win.renderer, &ow, &oh);
  SDL_Rect r = PictureRect();
  if (ww <= 0 || wh <= 0 || r.w <= 0 || r.h <= 0) return;
  // Window coordinates to output pixels (they differ on high-density screens).
  int64_t ox = int64_t(win.windowX) * ow / ww, oy = int64_t(win.windowY) * oh / wh;
  int64_t px = (ox - r.x) * kScreenWidth / r.w;
  int64_t py = (oy - r.y) * ShownHeight() / r.h;
  x = int16_t(std::clamp<int64_t>(px, 0, kScreenWidth - 1));
  y = int16_t(std::clamp<int64_t>(py, 0, ShownHeight() - 1));
}

bool CursorShown() { return pointer.present && pointer.hideLevel == 0; }

void PushKey(std::string key) {
  if (win.keys.size() < kKeyQueueLimit) win.keys.push_back(std::move(key));
}

std::string ScanKey(int scan) { return std::string(1, '\0') + char(scan); }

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
      return ScanKey(72);
    case SDLK_DOWN:
      return ScanKey(80);
    case SDLK_LEFT:
      return ScanKey(75);
    case SDLK_RIGHT:
      return ScanKey(77);
    case SDLK_HOME:
      return ScanKey(71);
    case SDLK_END:
      return ScanKey(79);
    case SDLK_PAGEUP:
      return ScanKey(73);
    case SDLK_PAGEDOWN:
      return ScanKey(81);
    case SDLK_INSERT:
      return ScanKey(82);
    case SDLK_DELETE:
      return ScanKey(83);
    case SDLK_F11:
      return ScanKey(133);
    case SDLK_F12:
      return ScanKey(134);
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return ScanKey(59 + (sym - SDLK_F1));
  return "";
}

// The navigation code of a keypad digit or point, the key it is with NumLock off; "" for any
// other key.
std::string KeypadKey(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return ScanKey(71);
    case SDL_SCANCODE_KP_8:
      return ScanKey(72);
    case SDL_SCANCODE_KP_9:
      return ScanKey(73);
    case SDL_SCANCODE_KP_4:
      return ScanKey(75);
    case SDL_SCANCODE_KP_5:
      return ScanKey(76);
    case SDL_SCANCODE_KP_6:
      return ScanKey(77);
    case SDL_SCANCODE_KP_1:
      return ScanKey(79);
    case SDL_SCANCODE_KP_2:
      return ScanKey(80);
    case SDL_SCANCODE_KP_3:
      return ScanKey(81);
    case SDL_SCANCODE_KP_0:
      return ScanKey(82);
    case SDL_SCANCODE_KP_PERIOD:
      return ScanKey(83);
    default:
      return "";
  }
}

void ToggleFullScreen() {
  bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  win.windowDirty = true;
}

// Takes in every waiting event. Returns whether any input (key, button, motion) arrived.
bool PumpEvents(bool keepInput) {
  if (!win.open) return false;
  bool input = false;
  SDL_Event e;
  // A key and the text event it gives are queued together: the text, when it comes, carries the
  // key, so that a keystroke hands over exactly one key.
  std::string keypad;     // a keypad key whose text event (NumLock on) would carry it instead
  bool justSent = false;  // the previous event was a key handed over without text
  SDL_PumpEvents();
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    bool sent = false;
    if (!keypad.empty() && e.type != SDL_TEXTINPUT) {
      if (keepInput) PushKey(keypad);
      keypad.clear();
    }
    switch (e.type) {
      case SDL_QUIT:
        win.closeRequested = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) win.closeRequested = true;
        win.windowDirty = true;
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
      case SDL_MOUSEBUTTONUP: {
        win.windowX = e.button.x;
        win.windowY = e.button.y;
        uint32_t bit = e.button.button == SDL_BUTTON_LEFT    ? 1u
                       : e.button.button == SDL_BUTTON_RIGHT ? 2u
                                                             : 0u;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          win.buttonsDown |= bit;
          if (keepInput && bit) {
            win.buttonsLatch |= bit;
            win.pressedAt[bit - 1] = MonotonicNanos();
          }
        } else {
          win.buttonsDown &= ~bit;
        }
        input = true;
        break;
      }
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

void ComposeFrame(const uint8_t* src, int16_t height, bool cursor, int16_t cx, int16_t cy) {
  for (int i = 0; i < kScreenWidth * height; ++i)
    win.frame[i] = 0xFF000000u | kPaletteRgb[src[i] & 15];
  if (!cursor) return;
  for (int r = 0; r < 16; ++r) {
    int y = cy - pointer.hotY + r;
    if (y < 0 || y >= height) continue;
    for (int c = 0; c < 16; ++c) {
      int x = cx - pointer.hotX + c;
      if (x < 0 || x >= kScreenWidth) continue;
      int screenBit = (pointer.screenMask[r] >> (15 - c)) & 1;
      int cursorBit = (pointer.cursorMask[r] >> (15 - c)) & 1;
      int colour = ((screenBit ? src[y * kScreenWidth + x] : 0) ^ (cursorBit ? 15 : 0)) & 15;
      win.frame[y * kScreenWidth + x] = 0xFF000000u | kPaletteRgb[colour];
    }
  }
}

void Present() {
  int16_t height = ShownHeight();
  const uint8_t* src = VisiblePixels();
  int16_t cx, cy;
  PointerPixel(cx, cy);
  bool cursor = CursorShown();
  ComposeFrame(src, height, cursor, cx, cy);
  SDL_Rect part{0, 0, kScreenWidth, height};
  SDL_UpdateTexture(win.texture, &part, win.frame, kScreenWidth * 4);
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  SDL_Rect dest = PictureRect();
  SDL_RenderCopy(win.renderer, win.texture, &part, &dest);
  SDL_RenderPresent(win.renderer);

  shown.valid = true;
  shown.height = height;
  std::memcpy(shown.pixels, src, size_t(kScreenWidth) * height);
  shown.cursorShown = cursor;
  shown.cursorX = cx;
  shown.cursorY = cy;
  shown.hotX = pointer.hotX;
  shown.hotY = pointer.hotY;
  std::memcpy(shown.screenMask, pointer.screenMask, sizeof shown.screenMask);
  std::memcpy(shown.cursorMask, pointer.cursorMask, sizeof shown.cursorMask);
  win.seenChange = surface.changeCount;
  win.seenPage = surface.visiblePage;
  win.windowDirty = false;
  win.lastPresent = MonotonicNanos();
}

// Whether the window would show anything other than what it shows now.
bool PictureDiffers() {
  if (!shown.valid || win.windowDirty) return true;
  int16_t cx, cy;
  PointerPixel(cx, cy);
  bool cursor = CursorShown();
  if (cursor != shown.cursorShown) return true;
  if (cursor && (cx != shown.cursorX || cy != shown.cursorY || pointer.hotX != shown.hotX ||
                 pointer.hotY != shown.hotY ||
                 std::memcmp(pointer.screenMask, shown.screenMask, sizeof shown.screenMask) ||
                 std::memcmp(pointer.cursorMask, shown.cursorMask, sizeof shown.cursorMask))) {
    return true;
  }
  if (surface.changeCount == win.seenChange && surface.visiblePage == win.seenPage &&
      ShownHeight() == shown.height) {
    return false;
  }
  // Drawing on the hidden page moves the count too; only the visible bytes matter.
  if (ShownHeight() != shown.height ||
      std::memcmp(VisiblePixels(), shown.pixels, size_t(kScreenWidth) * shown.height)) {
    return true;
  }
  win.seenChange = surface.changeCount;
  win.seenPage = surface.visiblePage;
  return false;
}

void EndIfClosed() {
  if (win.closeRequested) DisplayEndProgram(0);
}

// The duties every poll shares: input in, the picture out when due, a short rest when idle.
void Poll() {
  OpenWindow();
  if (!win.open) return;
  bool input = PumpEvents(true);
  EndIfClosed();
  if (MonotonicNanos() - win.lastPresent >= kFrameNanos && PictureDiffers()) Present();
  if (!input) YieldBriefly();
}

// Keeps the window answering its window manager while an external program runs; input that
// arrives meanwhile is dropped.
void KeepAnswering() {
  OpenWindow();
  if (!win.open) return;
  // A close while an external program runs ends the program at its next poll, after the wait.
  PumpEvents(false);
  win.keys.clear();
  ForgetPresses();
  if (MonotonicNanos() - win.lastPresent >= kFrameNanos && PictureDiffers()) Present();
}

bool OpenAudio() {
  if (win.audioTried) return win.audio != 0;
  win.audioTried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, got{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  win.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (win.audio == 0) return false;
  win.audioRate = got.freq;
  SDL_PauseAudioDevice(win.audio, 0);
  return true;
}

}  // namespace

bool DisplayPointerPresent() { return true; }

RawPointer DisplayPollPointer() {
  Poll();
  RawPointer p{0, 0, 0};
  PointerPixel(p.x, p.y);
  // A press released again before this poll (a tap) still counts: it is reported down at this
  // poll and for as long as a short click lasts, since a poll that only wants the position may
  // come first.
  uint32_t held = 0;
  int64_t now = MonotonicNanos();
  for (uint32_t b = 0; b < 2; ++b) {
    if ((win.buttonsLatch >> b & 1u) || now - win.pressedAt[b] < kShortestClickNanos) {
      held |= 1u << b;
    }
  }
  p.buttons = uint16_t(win.buttonsDown | held);
  win.buttonsLatch = 0;
  return p;
}

std::string DisplayPollKey() {
  Poll();
  if (win.keys.empty()) return "";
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
  if (PictureDiffers()) Present();  // a still view costs nothing
}

void DisplayBeep(float frequency, float ticks) {
  if (!std::isfinite(frequency) || !std::isfinite(ticks) || frequency <= 0 || ticks <= 0) return;
  if (!OpenAudio()) return;
  // Low tones sound an octave up until a small speaker can give them; every tone lasts long
  // enough to be heard.
  double f = frequency;
  while (f < 140) f *= 2;
  double seconds = std::max(ticks / 18.2, 0.05);
  int rate = win.audioRate;
  if (f >= rate / 2.0) return;
  if (SDL_GetQueuedAudioSize(win.audio) > uint32_t(rate) * 2) return;  // a second waits already
  int count = int(seconds * rate);
  int fade = std::max(1, rate / 400);  // 2.5 ms in and out, so the tone does not click
  std::vector<int16_t> samples(static_cast<size_t>(count));
  double phase = 0, step = f / rate;
  for (int i = 0; i < count; ++i) {
    double level = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    samples[size_t(i)] = int16_t((phase < 0.5 ? 6000 : -6000) * level);
    phase += step;
    if (phase >= 1) phase -= 1;
  }
  SDL_QueueAudio(win.audio, samples.data(), uint32_t(samples.size() * sizeof(int16_t)));
}

ClockReading DisplayClock() { return LocalClock(); }

bool DisplayRunProgram(std::string_view program, std::string_view argument) {
  RunningProgram running;
  if (!StartProgram(ProgramWords(program, argument), running)) return false;
  while (!ProgramFinished(running)) {
    KeepAnswering();
    SleepUntilNanos(MonotonicNanos() + kProgramPollNanos);
  }
  return true;
}

void DisplayEndProgram(int status) {
  if (win.audio) SDL_CloseAudioDevice(win.audio);
  SDL_Quit();
  std::exit(status);
}
