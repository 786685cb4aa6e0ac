// The .M3D map file (writer and reader) and the error handler with its log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/failures.h"  // errorHandlerArmed and LogError, defined here

// The text before the first "." (all of it when there is none) followed by ".M3D".
std::string MapFileName(std::string_view name);

// The file's line of wall slot i: its six numbers in map coordinates, as SaveMap writes them.
std::string WallLine(int i);
// The whole file SaveMap writes for the wall list: the header and one line per wall, CR LF.
std::string MapFileText();

// LoadMap's reading of the map file at path (failures reported under name): opens it as the
// input file and replaces the wall list with its walls, drawing each as it comes. The file is
// left for the caller to close. Returns 0, or the failure of the open when the file could not
// be opened (the reads then fail one by one, as LoadMap records them).
int16_t ReadMapWalls(std::string_view path, std::string_view name);
// A loaded wall as LoadMap draws it: the markers at both ends, then the loading stroke.
void DrawMapWall(int16_t slot);

// Replaces the wall list with the file's walls and redraws the canvas; name is rewritten to the
// file name opened.
void LoadMap(std::string& name);
// Writes the wall list; name is rewritten to the file name written. Returns false when any
// failure was raised (the old file is then left as it was).
bool SaveMap(std::string& name);
