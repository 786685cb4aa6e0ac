// STUB
#include "shell/tool_window_commands.h"
void ToolWindowConstruction(int16_t) {}
void CreateToolWindowWidgets(int16_t) {}
bool FieldClicks(const PointerSample&) { return false; }
void CommandDispatch(const PointerSample&) {}
void RunToolCommand(int16_t) {}
void LaunchViewer() {}
