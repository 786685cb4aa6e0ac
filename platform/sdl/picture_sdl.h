// The window's picture: the visible page with the pointer cursor, drawn into the window's own
// surface at the largest whole factor that fits, centred on black; a present sends only the
// rectangles that changed.
#pragma once
#include <cstdint>

// Whether the window would show anything other than what it shows now.
bool PictureDiffers();

// Draws what changed into the window and shows it; the whole window after a resize, an expose
// or a change of mode. Marks the time in win.lastPresent.
void PresentPicture();

// The pointer's place in pixels of the current mode, clamped to the screen, for a place in
// window coordinates.
void PointerPixel(int windowX, int windowY, int16_t& x, int16_t& y);
