// The DRAW language interpreter: reads the text command by command and moves the pen on the
// surface with its scale, angle and colour.
#include "platform/draw_macro.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/letters.h"

std::string_view macroReferences[kMacroReferenceCount + 1];

namespace {

constexpr int kMacroDepth = 8;  // nesting of DRAW "X" texts; one deeper is malformed

// One cursor over a text being run.
struct MacroReader {
  std::string_view text;
  size_t pos;
};

// The texts being run: the one given, and the texts that "X" entered from it.
struct MacroRun {
  MacroReader stack[kMacroDepth + 1];
  int depth;
  bool noDraw, returnPen;  // the B and N prefixes, for the next move
};

// A pen move: either relative, in units turned and scaled by the DRAW settings, or to a point.
struct PenMove {
  bool absolute;
  int32_t x, y;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(MacroReader& r) {
  while (r.pos < r.text.size() && (r.text[r.pos] == ' ' || r.text[r.pos] == '\t')) ++r.pos;
}

// Decimal digits with an optional sign when `signedOk`; false when there are none. `hadSign`
// tells whether a sign was written. The value saturates far beyond every legal range.
bool ReadNumber(MacroReader& r, bool signedOk, int32_t& value, bool* hadSign = nullptr) {
  SkipBlanks(r);
  bool negative = false, sign = false;
  if (signedOk && r.pos < r.text.size() && (r.text[r.pos] == '+' || r.text[r.pos] == '-')) {
    negative = r.text[r.pos] == '-';
    sign = true;
    ++r.pos;
  }
  if (r.pos >= r.text.size() || !IsDigit(r.text[r.pos])) return false;
  int32_t v = 0;
  while (r.pos < r.text.size() && IsDigit(r.text[r.pos])) {
    v = std::min(v * 10 + (r.text[r.pos] - '0'), 1000000);
    ++r.pos;
  }
  value = negative ? -v : v;
  if (hadSign) *hadSign = sign;
  return true;
}

// The number after a command, 1 when none is written; false when out of [lo, hi].
bool ReadArgument(MacroReader& r, bool signedOk, int32_t lo, int32_t hi, int32_t& value) {
  const size_t start = r.pos;
  if (!ReadNumber(r, signedOk, value)) {
    r.pos = start;
    value = 1;
  }
  return value >= lo && value <= hi;
}

bool ReadComma(MacroReader& r) {
  SkipBlanks(r);
  if (r.pos >= r.text.size() || r.text[r.pos] != ',') return false;
  ++r.pos;
  return true;
}

// One displacement component in pixels: the nearest whole pixel, ties to even. The longest move
// a text can write (32767 units at scale 255, rotated) is under 3e6 pixels, so the bound only
// guards the cast and the pen's 16-bit wrap stays exact.
int32_t ToPixels(double v) {
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1.0e7, 1.0e7)));
}

// A relative move of (ux, uy) units, rotated counter-clockwise by the DRAW angle and scaled by
// scale / 4. Quarter turns are exact integer arithmetic, so at those angles n units at scale s
// are exactly n * s / 4 pixels when that is whole.
void Displacement(int32_t ux, int32_t uy, int32_t& px, int32_t& py) {
  const int32_t scale = surface.macroScale;
  const int32_t turn = ((surface.macroAngle % 360) + 360) % 360;
  int64_t rx = ux, ry = uy;
  if (turn % 90 == 0) {
    for (int32_t i = 0; i < turn / 90; ++i) {
      const int64_t t = rx;  // a quarter turn counter-clockwise with y pointing down
      rx = ry;
      ry = -t;
    }
    px = ToPixels(static_cast<double>(rx * scale) / 4.0);
    py = ToPixels(static_cast<double>(ry * scale) / 4.0);
    return;
  }
  const double a = turn * (3.14159265358979323846 / 180.0);
  const double c = std::cos(a), s = std::sin(a);
  px = ToPixels((ux * c + uy * s) * scale / 4.0);
  py = ToPixels((uy * c - ux * s) * scale / 4.0);
}

bool MacroFailed() {
  RaiseFailure(kIllegalFunctionCall);
  return false;
}

// U D L R E F G H n: n units in one of the eight directions.
bool ReadStep(MacroReader& r, char command, PenMove& move) {
  static constexpr char kLetters[] = "UDLREFGH";
  static constexpr int8_t kX[] = {0, 0, -1, 1, 1, 1, -1, -1};
  static constexpr int8_t kY[] = {-1, 1, 0, 0, -1, 1, 1, -1};
  int32_t n = 0;
  if (!ReadArgument(r, false, 0, 32767, n)) return false;
  const int i = static_cast<int>(std::strchr(kLetters, command) - kLetters);
  move = {false, kX[i] * n, kY[i] * n};
  return true;
}

// M x,y: to the point, or by the units when x carries a sign.
bool ReadMoveTo(MacroReader& r, PenMove& move) {
  bool sign = false;
  int32_t x = 0, y = 0;
  if (!ReadNumber(r, true, x, &sign) || !ReadComma(r) || !ReadNumber(r, true, y)) return false;
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return false;
  move = {!sign, x, y};
  return true;
}

// Draws the move from the pen (unless B came before it) and leaves the pen at its end (unless N
// came before it).
void MakeMove(const PenMove& move, bool noDraw, bool returnPen) {
  const int16_t fromX = surface.penX, fromY = surface.penY;
  int32_t toX = move.x, toY = move.y;
  if (!move.absolute) {
    int32_t px = 0, py = 0;
    Displacement(move.x, move.y, px, py);
    toX = fromX + px;
    toY = fromY + py;
  }
  // The pen is a 16-bit point: a move past the coordinate range wraps.
  const int16_t endX = static_cast<int16_t>(toX), endY = static_cast<int16_t>(toY);
  if (!noDraw) PlotLine(fromX, fromY, endX, endY, surface.macroColour);
  if (!returnPen) SetPen(endX, endY);
}

// The commands that set something rather than move: A, TA, C, S, P and X.
bool RunSetting(MacroRun& run, char command) {
  MacroReader& r = run.stack[run.depth];
  int32_t n = 0;
  switch (command) {
    case 'A':
      if (!ReadArgument(r, false, 0, 3, n)) return false;
      surface.macroAngle = static_cast<int16_t>(90 * n);
      return true;
    case 'T':
      SkipBlanks(r);
      if (r.pos >= r.text.size() || (r.text[r.pos] != 'A' && r.text[r.pos] != 'a')) return false;
      ++r.pos;
      if (!ReadArgument(r, true, -360, 360, n)) return false;
      surface.macroAngle = static_cast<int16_t>(n);
      return true;
    case 'C':
      if (!ReadArgument(r, false, 0, 15, n)) return false;
      surface.macroColour = static_cast<int16_t>(n);
      return true;
    case 'S':
      if (!ReadArgument(r, false, 1, 255, n)) return false;
      surface.macroScale = static_cast<int16_t>(n);
      return true;
    case 'P': {
      int32_t paint = 0, border = 0;
      if (!ReadNumber(r, false, paint) || !ReadComma(r) || !ReadNumber(r, false, border)) {
        return false;
      }
      if (paint > 15 || border > 15) return false;
      FillPixels(surface.penX, surface.penY, static_cast<uint8_t>(paint),
                 static_cast<uint8_t>(border));
      return true;
    }
    case 'X':
      if (!ReadArgument(r, false, 1, kMacroReferenceCount, n)) return false;
      if (macroReferences[n].empty() || run.depth == kMacroDepth) return false;
      run.stack[++run.depth] = {macroReferences[n], 0};
      return true;
    default:
      return false;
  }
}

// The next command letter, in upper case, past blanks and semicolons; false when every text has
// run out. A text entered by X that runs out goes back to the one that entered it.
bool NextCommand(MacroRun& run, char& command) {
  for (;;) {
    MacroReader& r = run.stack[run.depth];
    while (r.pos < r.text.size() &&
           (r.text[r.pos] == ' ' || r.text[r.pos] == ';' || r.text[r.pos] == '\t')) {
      ++r.pos;
    }
    if (r.pos < r.text.size()) {
      const char c = r.text[r.pos++];
      command = UpperLetter(c);
      return true;
    }
    if (run.depth == 0) return false;
    --run.depth;
  }
}

}  // namespace

bool DrawMacro(std::string_view text) {
  ++surface.changeCount;
  MacroRun run{};
  run.stack[0] = {text, 0};
  char command = 0;
  while (NextCommand(run, command)) {
    PenMove move{};
    if (command == 'B') {
      run.noDraw = true;
    } else if (command == 'N') {
      run.returnPen = true;
    } else if (command != '\0' && std::strchr("UDLREFGH", command) != nullptr) {
      if (!ReadStep(run.stack[run.depth], command, move)) return MacroFailed();
      MakeMove(move, run.noDraw, run.returnPen);
      run.noDraw = run.returnPen = false;
    } else if (command == 'M') {
      if (!ReadMoveTo(run.stack[run.depth], move)) return MacroFailed();
      MakeMove(move, run.noDraw, run.returnPen);
      run.noDraw = run.returnPen = false;
    } else if (!RunSetting(run, command)) {
      return MacroFailed();
    }
  }
  return true;
}
