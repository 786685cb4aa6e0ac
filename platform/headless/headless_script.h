// The headless harness's input script: parsing its lines and running them poll by poll.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum ScriptCommand : uint8_t {
  kScriptMove,
  kScriptPress,
  kScriptRelease,
  kScriptKey,
  kScriptHold,
  kScriptShot
};

// One parsed script line. move: a, b = X, Y; press/release: a = button bit (1 left, 2 right);
// key: keys = the key texts to queue (scan gives one NUL + code key); hold: a = polls; shot: text.
struct ScriptLine {
  ScriptCommand command;
  int32_t lineNumber;
  int64_t a, b;
  std::vector<std::string> keys;
  std::string text;
};

// The scripted input as the polls see it.
struct ScriptState {
  std::vector<ScriptLine> lines;
  size_t next;                   // the next line to run
  int64_t holdLeft;              // polls still to pass before the next line runs
  int16_t pointerX, pointerY;    // as the last move left them (clamped when polled)
  uint16_t buttons;              // bit 0 left, bit 1 right
  std::deque<std::string> keys;  // waiting keys, each as ReadKey returns it
};
extern ScriptState script;

// Parses the whole text; false with "line N: reason" in error (lines is then left as it was).
bool ParseScript(std::string_view text, std::vector<ScriptLine>& lines, std::string& error);

// Runs lines from script.next until a hold line or the end (or, while a hold lasts, uses up one
// polled turn of it). Shot lines write DIR/NAME.png through HeadlessWriteShot.
void RunScriptAtPoll();

// True when every line has run and no hold is pending.
bool ScriptFinished();
