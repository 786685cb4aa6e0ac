// The headless harness's input script: line parsing and poll-by-poll execution.
#include "platform/headless/headless_script.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/headless/display_headless.h"

// Turns script text into a list of parsed lines and plays that list back against the shared script
// state, which holds the pointer, the buttons, the waiting keys and the place in the list.
// ParseScript takes the text apart line by line through ParseLine and hands over a list only when
// the whole text is good. RunScriptAtPoll then runs lines in order until a hold stops it, so input
// changes in steps tied to polls. ScriptFinished tells when nothing is left to run or wait for.
ScriptState script;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next blank-separated word of rest.
std::string_view NextWord(std::string_view& rest) {
  size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  // When only blanks are left, start and end both reach the size of rest: the word is empty and so
  // is rest. Callers take an empty word as a missing one.
  std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

bool ParseInteger(std::string_view word, int64_t low, int64_t high, int64_t& value) {
  if (word.empty()) return false;
  const char* first = word.data();
  // from_chars accepts a minus but no plus, so a leading plus is stepped over here.
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, word.data() + word.size(), value);
  // The end check refuses a number with something behind it: "12x" reads as 12 but stops before
  // the x.
  return ec == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

// The key texts of "key TEXT": one key per character, after the escapes are resolved.
bool ParseKeyText(std::string_view text, std::vector<std::string>& keys, std::string& reason) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 == text.size()) {
        reason = "key text ends in a lone backslash";
        return false;
      }
      switch (text[++i]) {
        case 'e':
          c = 27;
          break;
        case 'r':
          c = 13;
          break;
        case 'b':
          c = 8;
          break;
        case 's':
          c = ' ';
          break;
        case '\\':
          c = '\\';
          break;
        default:
          reason = std::string("unknown escape '\\") + text[i] + "'";
          return false;
      }
    }
    // One string per key, so a\eb queues three keys: a, character 27 and b.
    keys.emplace_back(1, c);
  }
  return true;
}

bool ParseButton(std::string_view word, int64_t& bit) {
  if (word == "left")
    bit = 1;
  else if (word == "right")
    bit = 2;
  else
    return false;
  return true;
}

// One non-blank, non-comment line; false with the reason.
bool ParseLine(std::string_view line, ScriptLine& parsed, std::string& reason) {
  std::string_view rest = line;
  std::string_view command = NextWord(rest);
  if (command == "key") {
    // The text is the rest of the line: blanks inside it are keys, trailing blanks are not (use
    // \s).
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    size_t end = rest.size();
    while (end > start && IsBlank(rest[end - 1])) --end;
    std::string_view text = rest.substr(start, end - start);
    if (text.empty()) {
      reason = "key needs a text";
      return false;
    }
    parsed.command = kScriptKey;
    return ParseKeyText(text, parsed.keys, reason);
  }
  // Empty when the command stands alone; each known command below then fails with its own message.
  std::string_view first = NextWord(rest);
  std::string_view second;
  if (command == "move") {
    second = NextWord(rest);
    parsed.command = kScriptMove;
    if (!ParseInteger(first, -1000000, 1000000, parsed.a) ||
        !ParseInteger(second, -1000000, 1000000, parsed.b)) {
      reason = "move needs two whole numbers X Y";
      return false;
    }
  } else if (command == "press" || command == "release") {
    parsed.command = command == "press" ? kScriptPress : kScriptRelease;
    if (!ParseButton(first, parsed.a)) {
      reason = std::string(command) + " needs left or right";
      return false;
    }
  } else if (command == "scan") {
    parsed.command = kScriptKey;
    int64_t code = 0;
    if (!ParseInteger(first, 0, 255, code)) {
      reason = "scan needs a scan code 0..255";
      return false;
    }
    // Braces make this a two-character string, NUL then the code. With parentheses the same values
    // would be a count of 0 and a fill character, giving an empty string.
    parsed.keys.push_back(std::string{'\0', char(code)});
  } else if (command == "hold") {
    parsed.command = kScriptHold;
    if (!ParseInteger(first, 0, INT64_MAX, parsed.a)) {
      reason = "hold needs a count of polls";
      return false;
    }
  } else if (command == "shot") {
    parsed.command = kScriptShot;
    if (first.empty() || first.find('/') != std::string_view::npos) {
      reason = "shot needs a name (without '/')";
      return false;
    }
    parsed.text = first;
  } else {
    reason = "unknown command '" + std::string(command) + "'";
    return false;
  }
  // A leftover word is an error, so "hold 5 6" is refused rather than run as "hold 5".
  std::string_view extra = NextWord(rest);
  if (!extra.empty()) {
    reason = "unexpected '" + std::string(extra) + "' after " + std::string(command);
    return false;
  }
  return true;
}

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptLine>& lines, std::string& error) {
  std::vector<ScriptLine> parsed;
  int32_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the numbers in messages match the
    // lines of the text.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size() || line[start] == '#') continue;
    ScriptLine one{};
    one.lineNumber = lineNumber;
    std::string reason;
    if (!ParseLine(line.substr(start), one, reason)) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    parsed.push_back(std::move(one));
  }
  // The caller's list is replaced only here, after the last line has parsed.
  lines = std::move(parsed);
  return true;
}

// Lines between two holds all take effect within one call. A press and a release of the same
// button with no hold between them therefore leave it up by the time the call returns.
void RunScriptAtPoll() {
  if (script.holdLeft > 0) {
    --script.holdLeft;
    return;
  }
  while (script.next < script.lines.size()) {
    // next moves on before the line runs, so the early return of a hold resumes at the line after
    // it.
    const ScriptLine& line = script.lines[script.next++];
    switch (line.command) {
      case kScriptMove:
        script.pointerX = int16_t(std::clamp<int64_t>(line.a, 0, 639));
        // The limit is that of the screen mode set when the line runs, not when it was parsed.
        // With 480 rows, "move 700 500" puts the pointer at 639, 479.
        script.pointerY = int16_t(std::clamp<int64_t>(line.b, 0, HeadlessScreenHeight() - 1));
        break;
      case kScriptPress:
        script.buttons |= uint16_t(line.a);
        break;
      case kScriptRelease:
        script.buttons &= uint16_t(~line.a);
        break;
      case kScriptKey:
        for (const std::string& key : line.keys) script.keys.push_back(key);
        break;
      case kScriptHold:
        // This poll is the first of the held ones.
        if (line.a > 0) {
          // For "hold 3" this poll returns with 2 left, the next two polls count those down, and
          // the fourth runs the following line. "hold 0" falls through to the next line in the
          // same poll.
          script.holdLeft = line.a - 1;
          return;
        }
        break;
      case kScriptShot: {
        std::string path = headless.shotsDir + "/" + line.text + ".png";
        if (!HeadlessWriteShot(path)) {
          std::fprintf(stderr, "korvane-headless: script line %d: cannot write %s\n",
                       int(line.lineNumber), path.c_str());
          HeadlessExit(2);
        }
        break;
      }
    }
  }
}

bool ScriptFinished() { return script.next >= script.lines.size() && script.holdLeft == 0; }
