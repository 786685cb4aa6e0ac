// STUB
#include "shell/startup_and_main_loop.h"
#include "platform/display.h"
std::string currentFileName;
const char* const kCreditLine = "Korvane: draw it, then fly through it";
void SetStartValues() {}
void MainLoop() {}
void ExternalEdit() {}
void ExitScreen() { DisplayEndProgram(0); }
void ProgramEntry() { DisplayEndProgram(0); }
