// Beeps on SDL's sound device: opened quietly at the first tone, a square wave queued per beep.
#include "platform/sdl/sound_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "platform/tone.h"

namespace {

struct Sound {
  bool tried;
  SDL_AudioDeviceID device;
  int rate;
  uint64_t lastTone;  // SDL ticks (ms) when the last tone was queued
};

constexpr uint64_t kQuietMillis = 3000;  // how long a device with nothing to play stays open
Sound sound{};

// Points standard error at /dev/null; returns the descriptor that restores it (-1: unchanged).
int MuteStandardError() {
  std::fflush(stderr);
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    saved = -1;
  }
  if (nowhere >= 0) close(nowhere);
  return saved;
}

void RestoreStandardError(int saved) {
  if (saved < 0) return;
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}

bool OpenSound() {
  if (sound.tried) return sound.device != 0;
  sound.tried = true;
  // Without a sound card the sound library writes a dozen lines of its configuration's
  // complaints to standard error while the device is opened; they tell the user nothing, and
  // the beeps are silent either way.
  int saved = MuteStandardError();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, got{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    sound.device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    sound.rate = got.freq;
    // Nothing to play on: the subsystem goes, with the thread that watches for new devices.
    if (sound.device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  RestoreStandardError(saved);
  if (sound.device == 0) return false;
  SDL_PauseAudioDevice(sound.device, 0);
  return true;
}

}  // namespace

void CloseSound() {
  if (sound.device) SDL_CloseAudioDevice(sound.device);
  sound.device = 0;
}

void RestSoundWhenQuiet() {
  if (sound.device == 0 || SDL_GetTicks64() - sound.lastTone < kQuietMillis) return;
  if (SDL_GetQueuedAudioSize(sound.device) != 0) return;
  CloseSound();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sound.tried = false;
}

void DisplayBeep(float frequency, float ticks) {
  Tone tone{};
  if (!AudibleTone(frequency, ticks, tone) || !OpenSound()) return;
  const double f = tone.frequency, seconds = tone.seconds;
  int rate = sound.rate;
  if (f >= rate / 2.0) return;
  if (SDL_GetQueuedAudioSize(sound.device) > uint32_t(rate) * 2) return;  // a second waits already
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
  SDL_QueueAudio(sound.device, samples.data(), uint32_t(samples.size() * sizeof(int16_t)));
  sound.lastTone = SDL_GetTicks64();
}
