// STUB
#include "platform/pointer_and_system.h"
PointerState pointer;
std::vector<std::string> programArguments;
void MouseDriverCall(MouseRegisters&, const uint16_t*) {}
int16_t MouseReset() { return -1; }
void MouseShow() {}
void MouseHide() {}
PointerSample MouseStatus() { return {0, 0, 0, 0}; }
void MouseSetCursor(int16_t, int16_t, const uint16_t*) {}
void LoadCursorFile(std::string_view) {}
void WaitButtonsReleased() {}
void WaitForKeyOrClick() {}
std::string ReadKey() { return ""; }
void Beep(float, float) {}
bool RunProgram(std::string_view, std::string_view) { return true; }
void PrintTextLine(std::string_view) {}
std::string CommandLineText() { return ""; }
std::string DateText() { return "01-01-2000"; }
std::string TimeText() { return "00:00:00"; }
