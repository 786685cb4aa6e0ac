// The window's input: SDL's events taken into the shared record as PC keys, buttons and the
// pointer's place, and the window's own events (close, resize, expose).
#pragma once

// Takes in every waiting event; with keepInput false keys and presses are dropped. Returns
// whether any input (key, button, motion) arrived.
bool PumpEvents(bool keepInput);

// The smallest window: the 480-row mode at one window pixel per screen pixel.
void KeepMinimumSize();
