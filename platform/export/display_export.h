// The export program's back end: no screen, pointer, keys or sound; only the clock, and an end
// that first removes an output left half written.
#pragma once
#include "platform/files.h"

// The output being written, removed if the program ends before it is renamed into place;
// nullptr when none.
extern FileReplacement* pendingOutput;
