// PNG writing for the headless program built with Emscripten for Node, where libpng is missing:
// shots are refused, which the script reader reports as an unwritable file.
#include "platform/headless/png_file.h"

bool WritePalettePng(const std::string&, const uint8_t*, int, int) { return false; }
