// The floating tool window: its geometry and flags, the widget registry, the background saved
// under it, and show, hide, redraw and drag.
#pragma once
#include <cstdint>
#include <string>

#include "platform/graphics_surface.h"

struct ToolWindow {
  int16_t x, y;           // top left corner, screen pixels
  int16_t width, height;  // the window spans x .. x + width and y .. y + height
  int16_t visible;        // 1 shown, -1 hidden
  int16_t building;       // 1 while widgets are being created
};
extern ToolWindow toolWindow;

constexpr int kRegistryCapacity = 20;

struct WidgetEntry {
  std::string kind;   // "B" push button, "C" check box, "T" text box
  std::string index;  // the widget's row in its own table, as NumberText
};
extern WidgetEntry widgetRegistry[kRegistryCapacity + 1];  // entries 1 .. 20
extern int16_t nextEntry;                                  // next free entry, from 1

// The screen under the shown window (15000 words) and the four drag outline edges.
extern RectBuffer windowBackground;

// The rows of the widget tables that the window's fixed construction order creates and that the
// toolkit and the editor rely on.
constexpr int16_t kFileNameBox = 1;   // text box: the file-name editor
constexpr int16_t kFileListBox = 2;   // text box: the frame of the file list
constexpr int16_t kSnapCheckBox = 1;  // check box "S T G": snap wall points to the grid

// Defined by shell/tool_window_commands.cpp: creates the window's widgets in their fixed order.
// The drag rebuilds the window with it.
void CreateToolWindowWidgets(int16_t checkBoxState);

void OpenToolWindow(int16_t x, int16_t y, int16_t width, int16_t height);
// Appends an entry; false (and nothing written) when the registry is full.
bool RegisterWidget(char kind, int16_t number);
void EndToolWindow();
void RedrawToolWindow();
void ToggleToolWindow();
void DragToolWindow();
