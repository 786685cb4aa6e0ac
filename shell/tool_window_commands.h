// The program's one tool window: its widgets in creation order, field clicks and the commands.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pointer_and_system.h"
#include "widgets/tool_window.h"  // CreateToolWindowWidgets, defined here

// Opens the window at (5, 10), creates its widgets and draws it.
void ToolWindowConstruction(int16_t checkBoxState);
// Returns true when the file-name box was edited in this turn.
bool FieldClicks(const PointerSample& sample);
// The button scan and the title-strip test. Command 1 ends the program through ExitScreen.
void CommandDispatch(const PointerSample& sample);
void RunToolCommand(int16_t command);
void LaunchViewer();

// What Save does with the name, for the window's title: the file it writes ("HOUSE.M3D"), or the
// name and why Save and Load take no such name; "" for no name.
std::string SaveTargetText(const std::string& name);
