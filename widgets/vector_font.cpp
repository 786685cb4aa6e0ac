// STUB
#include "widgets/vector_font.h"
VectorFont font;
void LoadFont() {}
void DrawText(std::string_view, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
float TextWidth(std::string_view) { return 0; }
