// Scripted input for the page: the headless harness's script language (its reader is linked
// in), with shots handed to the page instead of written as PNG files.
#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/graphics_surface.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/headless_script.h"
#include "platform/web/web_page.h"

// The script reader's settings; only the poll limit matters in a page.
HeadlessConfig headless{"", "", false, ClockReading{2000, 1, 1, 0, 0, 0, 0}, false, 1000000};
bool webScriptMode = false;

namespace {

int64_t pollsAfterScript = 0;  // polls that found the script already finished

}  // namespace

bool HeadlessLoadScript(std::string_view text, std::string& error) {
  std::vector<ScriptLine> lines;
  if (!ParseScript(text, lines, error)) return false;
  script = ScriptState{};
  script.lines = std::move(lines);
  pollsAfterScript = 0;
  return true;
}

int16_t HeadlessScreenHeight() {
  return surface.height == kMode9Height ? kMode9Height : kMode12Height;
}

bool HeadlessWriteShot(const std::string& path) {
  // The reader names the shot "DIR/NAME.png"; the page keeps it under NAME.
  std::string name = path.substr(path.rfind('/') + 1);
  name.resize(name.size() - 4);
  korvane_web_shot(name.c_str(), VisiblePixels(), HeadlessScreenHeight());
  return true;
}

void HeadlessExit(int status) { DisplayEndProgram(status); }

bool StartWebScript(std::string_view text) {
  std::string error;
  if (!HeadlessLoadScript(text, error)) {
    std::fprintf(stderr, "korvane: script %s\n", error.c_str());
    return false;
  }
  webScriptMode = true;
  return true;
}

void WebScriptPoll() {
  if (ScriptFinished() && ++pollsAfterScript > headless.maxPolls) {
    std::fprintf(stderr,
                 "korvane: the script ran out and the program did not end within %lld more polls\n",
                 static_cast<long long>(headless.maxPolls));
    HeadlessExit(3);
  }
  RunScriptAtPoll();
}

RawPointer WebScriptPointer() {
  // The screen may have shrunk since the last move (mode 9).
  int16_t lastRow = int16_t(HeadlessScreenHeight() - 1);
  if (script.pointerY > lastRow) script.pointerY = lastRow;
  return RawPointer{script.pointerX, script.pointerY, script.buttons};
}

bool WebScriptTakeKey(std::string& key) {
  if (script.keys.empty()) return false;
  key = std::move(script.keys.front());
  script.keys.pop_front();
  return true;
}
