// Push buttons (ButtonDef records, raised and pressed looks, .BGF icons, press tracking) and
// check boxes.
#include "widgets/buttons.h"

#include <algorithm>
#include <cmath>

#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/palette.h"
#include "platform/text_file.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

ButtonEntry buttonTable[kButtonCapacity + 1];
int16_t nextButton = 1;
CheckBox checkBoxTable[kCheckBoxCapacity + 1];
int16_t nextCheckBox = 1;

int16_t TextNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double whole = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (whole < 1e9) whole = whole * 10 + (text[i] - '0');
    i++;
  }
  double fraction = 0, scale = 1;
  if (i < text.size() && text[i] == '.') {
    i++;
    // Digits collected whole and divided once, so that a half stays exactly a half.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (scale < 1e15) {
        fraction = fraction * 10 + (text[i] - '0');
        scale *= 10;
      }
      i++;
    }
  }
  double value = std::nearbyint(whole + fraction / scale);
  if (negative) value = -value;
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

std::string ButtonDefText(int16_t x, int16_t y, int16_t width, int16_t height,
                          std::string_view caption, int16_t style) {
  std::string def;
  def += NumberText(x) + ",";
  def += NumberText(y) + ",";
  def += NumberText(width) + ",";
  def += NumberText(height) + ",";
  def += std::string(caption) + ",";
  def += NumberText(style) + ",";
  return def;
}

ButtonGeometry ParseButtonDef(std::string_view def) {
  // Position p counts from 1 and is advanced before each character is read; the end of the text
  // ends every field still open.
  std::string fields[6];
  size_t p = 0;
  for (std::string& field : fields) {
    while (p < def.size()) {
      p++;
      const char c = def[p - 1];
      if (c == ',') break;
      field += c;
    }
  }
  return ButtonGeometry{TextNumber(fields[0]),
                        TextNumber(fields[1]),
                        TextNumber(fields[2]),
                        TextNumber(fields[3]),
                        fields[4],
                        TextNumber(fields[5])};
}

// The next number of an icon's size line(s): blanks and commas separate the numbers, and empty
// lines before one are skipped, so width and height may share a line ("32 20", "32,20") or stand
// on two. A failed read is raised and leaves value as it was. The rows begin on the next line.
static bool ReadIconNumber(std::string& line, size_t& at, int16_t& value) {
  for (;;) {
    at = line.find_first_not_of(" \t,", at);
    if (at != std::string::npos) break;
    line.clear();
    at = 0;
    if (!ReadLine(inputFile, line)) return false;
  }
  const size_t end = std::min(line.find_first_of(" \t,", at), line.size());
  const std::string_view text = std::string_view(line).substr(at, end - at);
  at = end;
  if (!ParseInteger16(text, value)) {
    RaiseFailure(kOverflow, inputFile.name);
    return false;
  }
  return true;
}

void DrawButtonIcon(std::string_view fileName, int16_t x, int16_t y) {
  // Read afresh at every drawing; each failed step is reported by the file layer and skipped.
  int16_t width = 0, height = 0;
  OpenForReading(inputFile, ResourcePath(fileName));
  std::string sizeLine;
  size_t at = 0;
  ReadIconNumber(sizeLine, at, width);
  ReadIconNumber(sizeLine, at, height);
  for (int32_t r = 1; r <= height; r++) {  // 32 bits: a height of 32767 must still end
    std::string line;
    if (!ReadLine(inputFile, line)) continue;  // a missing row stays empty
    const size_t columns = std::min(static_cast<size_t>(std::max<int16_t>(width, 0)), line.size());
    for (size_t c = 1; c <= columns; c++) {
      if (line[c - 1] == '1') {
        SetPixel(static_cast<int16_t>(x + static_cast<int16_t>(c)), static_cast<int16_t>(y + r),
                 kBlack);
      }
    }
  }
  CloseFile(inputFile);
}

// The caption or the icon, moved by d pixels right and down.
static void DrawButtonFace(const ButtonGeometry& b, int16_t d) {
  if (b.style == 1) {
    const int16_t tx = static_cast<int16_t>(b.x + 5 + d);
    const int16_t ty = static_cast<int16_t>(b.y + b.height - 8 + d);
    DrawText(b.caption, tx, ty, 8, kDarkGrey, 1, 0);
    DrawText(b.caption, tx, ty, 8, kWhite, 0, 0);
  } else if (b.style == 2) {
    DrawButtonIcon(b.caption, static_cast<int16_t>(b.x + d), static_cast<int16_t>(b.y + 2 + d));
  }
}

void DrawButtonRaised(const ButtonGeometry& b) {
  const int16_t x = b.x, y = b.y, w = b.width, h = b.height;
  FillBox(x, y, x + w, y + h, kLightGrey);
  DrawBox(x, y, x + w, y + h, kBlack);
  DrawLine(x, y + h - 1, x + w - 1, y + h - 1, kDarkGrey);
  DrawLine(x + w - 1, y + 1, x + w - 1, y + h - 1, kDarkGrey);
  DrawLine(x, y, x, y + h - 1, kWhite);
  DrawLine(x, y, x + w - 1, y, kWhite);
  DrawButtonFace(b, 0);
}

void DrawButtonPressed(const ButtonGeometry& b) {
  const int16_t x = b.x, y = b.y, w = b.width, h = b.height;
  FillBox(x, y, x + w, y + h, kLightGrey);
  DrawBox(x, y, x + w, y + h, kBlack);
  DrawLine(x + 1, y + 1, x + w - 1, y + 1, kDarkGrey);
  DrawLine(x + 1, y + 1, x + 1, y + h - 1, kDarkGrey);
  DrawLine(x + 1, y + h, x + w, y + h, kWhite);
  DrawLine(x + w, y, x + w, y + h, kWhite);
  DrawButtonFace(b, 1);
}

void CreateButton(int16_t x, int16_t y, int16_t width, int16_t height, int16_t style,
                  std::string_view caption) {
  if (nextButton < 1 || nextButton > kButtonCapacity) return;  // table full: not created
  const bool building = toolWindow.building == 1;
  if (building) {
    x = static_cast<int16_t>(x + toolWindow.x);
    y = static_cast<int16_t>(y + toolWindow.y);
  }
  const int16_t n = nextButton;
  buttonTable[n].def = ButtonDefText(x, y, width, height, caption, style);
  buttonTable[n].live = 1;
  nextButton++;
  if (building) {
    RegisterWidget('B', n);
  } else {
    RedrawButton(n);  // outside a construction nothing else would draw it
  }
}

void RedrawButton(int16_t n) {
  if (n < 1 || n > kButtonCapacity) return;
  const ButtonGeometry b = ParseButtonDef(buttonTable[n].def);
  MouseHide();
  DrawButtonRaised(b);
  MouseShow();
  buttonTable[n].live = 1;
}

int16_t HitTestButton(int16_t n) {
  if (n < 1 || n > kButtonCapacity) return 0;
  const ButtonGeometry b = ParseButtonDef(buttonTable[n].def);
  const PointerSample p = MouseStatus();
  const bool inside = b.x < p.x && p.x < b.x + b.width && b.y < p.y && p.y < b.y + b.height;
  return inside ? 1 : 0;
}

int16_t TrackButtonPress(int16_t n) {
  if (n < 1 || n > kButtonCapacity) return -1;
  const ButtonGeometry b = ParseButtonDef(buttonTable[n].def);
  int16_t s = 1;
  MouseHide();
  DrawButtonPressed(b);
  MouseShow();
  for (;;) {
    const PointerSample p = MouseStatus();
    // The outline itself is neither inside nor outside: the look does not change there.
    const bool inside = b.x < p.x && p.x < b.x + b.width && b.y < p.y && p.y < b.y + b.height;
    const bool outside = p.x < b.x || p.x > b.x + b.width || p.y < b.y || p.y > b.y + b.height;
    if (p.left == 0) break;
    if (inside && s == -1) {
      s = 1;
      MouseHide();
      DrawButtonPressed(b);
      MouseShow();
    } else if (outside && s == 1) {
      s = -1;
      MouseHide();
      DrawButtonRaised(b);
      MouseShow();
    }
  }
  if (s == 1) {
    MouseHide();
    DrawButtonRaised(b);
    MouseShow();
  }
  return s;
}

static void DrawCheckBoxAt(int16_t x, int16_t y, int16_t state, std::string_view caption) {
  MouseHide();
  DrawBox(x, y, x + 15, y + 15, kBlack);
  if (state == 1) {
    DrawLine(x, y, x + 15, y + 15, kBlack);
    DrawLine(x, y + 15, x + 15, y, kBlack);
  }
  DrawText(caption, x + 20, y + 12, 4, kBlack, 0, 0);
  MouseShow();
}

void CreateCheckBox(int16_t x, int16_t y, int16_t state, std::string_view caption) {
  if (nextCheckBox < 1 || nextCheckBox > kCheckBoxCapacity) return;  // table full: not created
  if (toolWindow.building == 1) {
    x = static_cast<int16_t>(x + toolWindow.x);
    y = static_cast<int16_t>(y + toolWindow.y);
    RegisterWidget('C', nextCheckBox);
  }
  DrawCheckBoxAt(x, y, state, caption);
  CheckBox& box = checkBoxTable[nextCheckBox];
  box.x = NumberText(x);
  box.y = NumberText(y);
  box.state = NumberText(state);
  box.caption = std::string(caption);
  nextCheckBox++;
}

void DrawCheckBox(int16_t n) {
  if (n < 1 || n > kCheckBoxCapacity) return;
  const CheckBox& box = checkBoxTable[n];
  DrawCheckBoxAt(TextNumber(box.x), TextNumber(box.y), TextNumber(box.state), box.caption);
}

void ClickCheckBoxes(const PointerSample& sample) {
  for (int16_t n = 1; n < nextCheckBox && n <= kCheckBoxCapacity; n++) {
    CheckBox& box = checkBoxTable[n];
    const int16_t x = TextNumber(box.x), y = TextNumber(box.y);
    // Only the 14 x 14 pixels inside the outline react.
    if (!(x < sample.x && sample.x < x + 15 && y < sample.y && sample.y < y + 15 &&
          sample.left != 0)) {
      continue;
    }
    const int16_t state = static_cast<int16_t>(-TextNumber(box.state));
    box.state = NumberText(state);
    if (state == 1 || state == -1) {
      const int16_t colour = state == 1 ? kBlack : kLightGrey;
      MouseHide();
      DrawLine(x, y, x + 15, y + 15, colour);
      DrawLine(x + 15, y, x, y + 15, colour);
      MouseShow();
    }
    WaitButtonsReleased();
  }
}

int16_t CheckBoxState(int16_t n) {
  if (n < 1 || n > kCheckBoxCapacity) return -1;
  return TextNumber(checkBoxTable[n].state);
}
