// The program's entry: start values, start-up, the main loop, the external editor and the exit
// screen.
#pragma once
#include <string>

#include "widgets/text_box_and_list.h"  // currentFileName, defined here

// Runs the program from start-up to its end; does not return.
[[noreturn]] void ProgramEntry();
// Sets every shared table to its start value.
void SetStartValues();
void MainLoop();
void ExternalEdit();
[[noreturn]] void ExitScreen();
// The closing screen's picture: the cleared screen with the title and the credit line.
void DrawExitScreen();
extern const char* const kExitTitle;
extern const char* const kCreditLine;
