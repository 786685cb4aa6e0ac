// STUB
#include "widgets/tool_window.h"
ToolWindow toolWindow;
WidgetEntry widgetRegistry[kRegistryCapacity + 1];
int16_t nextEntry = 1;
static uint8_t backgroundBytes[15000 * 2];
RectBuffer windowBackground{backgroundBytes, 15000, 0, 0};
void OpenToolWindow(int16_t, int16_t, int16_t, int16_t) {}
bool RegisterWidget(char, int16_t) { return true; }
void EndToolWindow() {}
void RedrawToolWindow() {}
void ToggleToolWindow() {}
void DragToolWindow() {}
