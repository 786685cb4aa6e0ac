// STUB
#include "platform/graphics_surface.h"
GraphicsSurface surface;
std::string_view macroReferences[kMacroReferenceCount + 1];
void SetScreenMode(int16_t) {}
void SetPages(int16_t, int16_t) {}
void ClearScreen() {}
void DrawLine(int16_t, int16_t, int16_t, int16_t, int16_t, uint16_t) {}
void DrawBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void FillBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void SetPixel(int16_t, int16_t, int16_t) {}
int16_t GetPixel(int16_t, int16_t) { return -1; }
void DrawCircle(int16_t, int16_t, float, int16_t) {}
void FloodFill(int16_t, int16_t, int16_t, int16_t) {}
bool SaveRect(int16_t, int16_t, int16_t, int16_t, RectBuffer&) { return true; }
bool RestoreRect(int16_t, int16_t, RectBuffer&) { return true; }
bool DrawMacro(std::string_view) { return true; }
void SetPen(int16_t, int16_t) {}
const uint8_t* VisiblePixels() { return surface.pixels[surface.visiblePage]; }
