// The .M3D map file (writer and reader) and the error handler with its log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failures.h"  // errorHandlerArmed and LogError, defined here

// The text before the first "." (all of it when there is none) followed by ".M3D".
std::string MapFileName(std::string_view name);

// Replaces the wall list with the file's walls and redraws the canvas; name is rewritten to the
// file name opened.
void LoadMap(std::string& name);
// Writes the wall list; name is rewritten to the file name written. Returns false when any
// failure was raised (the old file is then left as it was).
bool SaveMap(std::string& name);
