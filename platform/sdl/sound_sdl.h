// The window back end's tone (DisplayBeep): a square wave queued on the sound device, opened at
// the first beep; without a device the beeps are silent and nothing is written anywhere.
#pragma once

// Closes the sound device, if one was opened.
void CloseSound();

// Closes the sound device once its tones have played and it has been quiet for a while: an open
// device wakes the program every few milliseconds even in silence. The next beep opens it again.
void RestSoundWhenQuiet();
