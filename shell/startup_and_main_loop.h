// The program's entry: start values, start-up, the main loop, the external editor and the exit
// screen.
#pragma once
#include <string>
#include <string_view>

#include "widgets/text_box_and_list.h"  // currentFileName, defined here

// Runs the program from start-up to its end; does not return.
[[noreturn]] void ProgramEntry();
// The map name a whole command-line argument gives when it names a map file ("HOUSE.M3D",
// "maps/house.m3d", any letter case): the file's name without the extension, in upper case. ""
// for any other argument, including a name with a second dot.
std::string MapFileArgumentName(std::string_view argument);
// Sets every shared table to its start value.
void SetStartValues();
void MainLoop();
void ExternalEdit();
[[noreturn]] void ExitScreen();
// The closing screen's picture: the cleared screen with the title and the credit line.
void DrawExitScreen();
extern const char* const kExitTitle;
extern const char* const kCreditLine;
