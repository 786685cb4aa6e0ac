// Push buttons (with captions or .BGF icons) and check boxes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pointer_and_system.h"

constexpr int kButtonCapacity = 500;
constexpr int kCheckBoxCapacity = 20;

struct ButtonEntry {
  std::string def;  // the ButtonDef: "x,y,width,height,caption,style," with NumberText numbers
  int16_t live;     // 1: takes part in the button scan
};
extern ButtonEntry buttonTable[kButtonCapacity + 1];  // entries 1 .. 500
extern int16_t nextButton;

struct CheckBox {
  std::string x, y;   // top left of the box, NumberText
  std::string state;  // " 1" checked, "-1" clear
  std::string caption;
};
extern CheckBox checkBoxTable[kCheckBoxCapacity + 1];  // entries 1 .. 20
extern int16_t nextCheckBox;

// A ButtonDef taken apart.
struct ButtonGeometry {
  int16_t x, y, width, height;
  std::string caption;  // caption text (style 1) or icon file name (style 2)
  int16_t style;        // 1 caption, 2 icon
};

std::string ButtonDefText(int16_t x, int16_t y, int16_t width, int16_t height,
                          std::string_view caption, int16_t style);
ButtonGeometry ParseButtonDef(std::string_view def);

void CreateButton(int16_t x, int16_t y, int16_t width, int16_t height, int16_t style,
                  std::string_view caption);
void RedrawButton(int16_t n);
void DrawButtonRaised(const ButtonGeometry& button);
void DrawButtonPressed(const ButtonGeometry& button);
void DrawButtonIcon(std::string_view fileName, int16_t x, int16_t y);  // pixel (c, r) at (x+c, y+r)
int16_t HitTestButton(int16_t n);                                      // 1 strictly inside, else 0
int16_t TrackButtonPress(int16_t n);  // 1 released over it, -1 elsewhere

void CreateCheckBox(int16_t x, int16_t y, int16_t state, std::string_view caption);
void DrawCheckBox(int16_t n);
void ClickCheckBoxes(const PointerSample& sample);
int16_t CheckBoxState(int16_t n);  // the state text read as a number

// A number text read as a number: leading blanks skipped, an optional sign, digits and an
// optional fraction, rounded to the nearest integer (halves to even); anything else ends it, so
// an empty or non-numeric text reads 0. Values beyond 16 bits are held at the limits.
int16_t TextNumber(std::string_view text);
