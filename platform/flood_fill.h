// The flood fill of the in-memory surface: 4-connected, iterative, by runs of a row.
#pragma once
#include <cstdint>

// Paints from the seed outwards until the border colour (the paint colour when border is -1)
// or the screen's edge; the pen goes to the seed.
void FloodFill(int16_t seedX, int16_t seedY, int16_t paint, int16_t border = -1);

// The pixels of FloodFill alone, with the paint and border colours 0..15: the pen stays where it
// is and no change is counted (the DRAW language counts one change per text).
void FillPixels(int16_t seedX, int16_t seedY, uint8_t paint, uint8_t border);
