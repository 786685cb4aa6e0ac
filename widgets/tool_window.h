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

void OpenToolWindow(int16_t x, int16_t y, int16_t width, int16_t height);
// Appends an entry; false (and nothing written) when the registry is full.
bool RegisterWidget(char kind, int16_t number);
void EndToolWindow();
void RedrawToolWindow();
void ToggleToolWindow();
void DragToolWindow();
