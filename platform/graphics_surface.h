// The 16-colour screen in memory: modes 12 and 9, display pages, the pen, and every drawing
// primitive of the program. Drawing only writes pixels; the back end presents them.
#pragma once
#include <cstdint>
#include <string_view>

// The flood fill and the DRAW language are operations of the surface too, in files of their own.
#include "platform/draw_macro.h"
#include "platform/flood_fill.h"

constexpr int16_t kScreenWidth = 640;
constexpr int16_t kMode12Height = 480;
constexpr int16_t kMode9Height = 350;
constexpr uint16_t kSolidLine = 0xFFFF;

struct GraphicsSurface {
  int16_t mode;          // 12 or 9; 0 before the first SetScreenMode
  int16_t height;        // rows of the current mode: 480 or 350
  int16_t pageCount;     // 1 in mode 12, 2 in mode 9
  int16_t activePage;    // the page that receives drawing
  int16_t visiblePage;   // the page that is displayed
  int16_t penX, penY;    // the last point referenced
  int16_t macroScale;    // DRAW S n: one unit is n/4 pixels; 4 at start
  int16_t macroColour;   // DRAW C n; 15 at start
  int16_t macroAngle;    // DRAW TA n / A n, degrees counter-clockwise; 0 at start
  uint32_t changeCount;  // incremented by every call that may change a pixel; the back end
                         // presents only when it moved
  // One byte per pixel, row-major, per page; rows start on cache lines, as 640 is 10 of them.
  alignas(64) uint8_t pixels[2][kScreenWidth * kMode12Height];
};
extern GraphicsSurface surface;

// Storage for SaveRect/RestoreRect. The owner supplies the bytes; the capacity is counted in
// 16-bit words, and one pixel takes one byte.
struct RectBuffer {
  uint8_t* data;          // capacityWords * 2 bytes
  int32_t capacityWords;  // fixed by the owner
  int16_t width, height;  // of the saved rectangle; 0 while nothing is saved
};

void SetScreenMode(int16_t mode);
void SetPages(int16_t activePage, int16_t visiblePage);
void ClearScreen();
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
              uint16_t style = kSolidLine);
// The pixels of DrawLine alone, for any 32-bit end points: the pen stays where it is and no
// change is counted (the DRAW language counts one change per text).
void PlotLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t colour,
              uint16_t style = kSolidLine);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void SetPixel(int16_t x, int16_t y, int16_t colour);
int16_t GetPixel(int16_t x, int16_t y);  // -1 off the screen
void DrawCircle(int16_t centreX, int16_t centreY, float radius, int16_t colour);
bool SaveRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, RectBuffer& buffer);  // false: 5
bool RestoreRect(int16_t x, int16_t y, RectBuffer& buffer);                         // false: 5
void SetPen(int16_t x, int16_t y);

// The displayed page's pixels (surface.height rows of kScreenWidth bytes), for the back ends.
const uint8_t* VisiblePixels();
