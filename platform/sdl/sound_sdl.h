// The window back end's tone (DisplayBeep): a square wave queued on the sound device, opened at
// the first beep; without a device the beeps are silent and nothing is written anywhere.
#pragma once

// Closes the sound device, if one was opened.
void CloseSound();
