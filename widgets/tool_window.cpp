// The floating tool window: frame, widget registry, saved background, show/hide, redraw, drag.
#include "widgets/tool_window.h"

#include "platform/number_text.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "widgets/buttons.h"
#include "widgets/text_box_and_list.h"

ToolWindow toolWindow{0, 0, 0, 0, 1, 0};
WidgetEntry widgetRegistry[kRegistryCapacity + 1];
int16_t nextEntry = 1;

static uint8_t backgroundBytes[15000 * 2];
RectBuffer windowBackground{backgroundBytes, 15000, 0, 0};

// The drag outline's edges: left and right 406 words, bottom and top 206 words.
static uint8_t leftEdgeBytes[406 * 2];
static uint8_t rightEdgeBytes[406 * 2];
static uint8_t bottomEdgeBytes[206 * 2];
static uint8_t topEdgeBytes[206 * 2];
static RectBuffer leftEdge{leftEdgeBytes, 406, 0, 0};
static RectBuffer rightEdge{rightEdgeBytes, 406, 0, 0};
static RectBuffer bottomEdge{bottomEdgeBytes, 206, 0, 0};
static RectBuffer topEdge{topEdgeBytes, 206, 0, 0};

constexpr uint16_t kOutlineStyle = 0x1249;

static void DrawWindowFrame() {
  const int16_t x = toolWindow.x, y = toolWindow.y;
  const int16_t w = toolWindow.width, h = toolWindow.height;
  FillBox(x, y, x + w, y + h, kLightGrey);
  FillBox(x + 2, y + 2, x + w - 3, y + 22, kBlue);  // title strip
  DrawBox(x, y, x + w, y + h, kWhite);
  DrawLine(x + w, y, x + w, y + h, kBlack);
  DrawLine(x, y + h, x + w, y + h, kBlack);
  DrawLine(x + 1, y + h - 1, x + w - 1, y + h - 1, kDarkGrey);
  DrawLine(x + w - 1, y + h - 1, x + w - 1, y + 1, kDarkGrey);
}

// The sunken white frame of a text box; its text is not drawn.
static void DrawTextBoxFrame(const TextBox& box) {
  const int16_t x = box.x, y = box.y, w = box.width, h = box.height;
  FillBox(x, y, x + w, y + h, kWhite);
  DrawLine(x, y, x + w, y, kBlack);
  DrawLine(x, y, x, y + h, kBlack);
  DrawLine(x - 1, y - 1, x + w + 1, y - 1, kDarkGrey);
  DrawLine(x - 1, y - 1, x - 1, y + h + 1, kDarkGrey);
  DrawLine(x, y + h + 2, x + w + 2, y + h + 2, kWhite);
  DrawLine(x + w + 2, y + h + 1, x + w + 2, y, kWhite);
}

void OpenToolWindow(int16_t x, int16_t y, int16_t width, int16_t height) {
  toolWindow.x = x;
  toolWindow.y = y;
  toolWindow.width = width;
  toolWindow.height = height;
  toolWindow.building = 1;
  MouseHide();
  DrawWindowFrame();
  MouseShow();
}

bool RegisterWidget(char kind, int16_t number) {
  if (nextEntry < 1 || nextEntry > kRegistryCapacity) return false;
  widgetRegistry[nextEntry].kind = std::string(1, kind);
  widgetRegistry[nextEntry].index = NumberText(number);
  nextEntry++;
  return true;
}

void EndToolWindow() {
  toolWindow.building = 0;
  RedrawToolWindow();
}

void RedrawToolWindow() {
  MouseHide();
  DrawWindowFrame();
  MouseShow();
  for (int16_t e = 1; e < nextEntry && e <= kRegistryCapacity; e++) {
    const WidgetEntry& entry = widgetRegistry[e];
    const int16_t n = TextNumber(entry.index);
    if (entry.kind == "C" && n >= 1 && n <= kCheckBoxCapacity) DrawCheckBox(n);
    if (entry.kind == "B" && n >= 1 && n <= kButtonCapacity) RedrawButton(n);
    if (entry.kind == "T" && n >= 1 && n <= kTextBoxCapacity) {
      MouseHide();
      DrawTextBoxFrame(textBoxTable[n]);
      MouseShow();
    }
  }
  DrawFileList();
}

void ToggleToolWindow() {
  if (toolWindow.visible == 1) {
    MouseHide();
    RestoreRect(toolWindow.x, toolWindow.y, windowBackground);
    MouseShow();
  } else {
    MouseHide();
    SaveRect(toolWindow.x, toolWindow.y, toolWindow.x + toolWindow.width,
             toolWindow.y + toolWindow.height, windowBackground);
    MouseShow();
    RedrawToolWindow();
  }
  toolWindow.visible = static_cast<int16_t>(-toolWindow.visible);
  WaitButtonsReleased();
}

static void DrawOutline() {
  const int16_t x = toolWindow.x, y = toolWindow.y;
  const int16_t w = toolWindow.width, h = toolWindow.height;
  DrawLine(x, y, x, y + h, kWhite, kOutlineStyle);          // left
  DrawLine(x + w, y, x + w, y + h, kWhite, kOutlineStyle);  // right
  DrawLine(x, y + h, x + w, y + h, kWhite, kOutlineStyle);  // bottom
  DrawLine(x, y, x + w, y, kWhite, kOutlineStyle);          // top
}

static void SaveEdges() {
  const int16_t x = toolWindow.x, y = toolWindow.y;
  const int16_t w = toolWindow.width, h = toolWindow.height;
  SaveRect(x, y, x, y + h, leftEdge);
  SaveRect(x + w, y, x + w, y + h, rightEdge);
  SaveRect(x, y + h, x + w, y + h, bottomEdge);
  SaveRect(x, y, x + w, y, topEdge);
}

// The top edge goes back before the bottom one, unlike the saving order.
static void RestoreEdges() {
  const int16_t x = toolWindow.x, y = toolWindow.y;
  const int16_t w = toolWindow.width, h = toolWindow.height;
  RestoreRect(x, y, leftEdge);
  RestoreRect(x + w, y, rightEdge);
  RestoreRect(x, y, topEdge);
  RestoreRect(x, y + h, bottomEdge);
}

void DragToolWindow() {
  PointerSample p = MouseStatus();
  const int16_t ox = toolWindow.x, oy = toolWindow.y;
  int16_t lx = p.x, ly = p.y;

  // The outline goes on before the edges are saved, so the start place keeps it until the drop.
  MouseHide();
  DrawOutline();
  SaveEdges();
  MouseShow();

  do {
    p = MouseStatus();
    if (p.x != lx || p.y != ly) {
      MouseHide();
      RestoreEdges();
      int32_t x = toolWindow.x + (p.x - lx);
      int32_t y = toolWindow.y + (p.y - ly);
      const int32_t w = toolWindow.width, h = toolWindow.height;
      if (x < 0) x = 0;
      if (x + w > 639) x = 639 - w;
      if (y < 0) y = 0;
      if (y + h > 479) y = 479 - h;
      toolWindow.x = static_cast<int16_t>(x);
      toolWindow.y = static_cast<int16_t>(y);
      SaveEdges();
      DrawOutline();
      MouseShow();
      lx = p.x;
      ly = p.y;
    }
  } while (p.left != 0);

  MouseHide();
  RestoreEdges();
  RestoreRect(ox, oy, windowBackground);
  SaveRect(toolWindow.x, toolWindow.y, toolWindow.x + toolWindow.width,
           toolWindow.y + toolWindow.height, windowBackground);
  MouseShow();

  OpenToolWindow(toolWindow.x, toolWindow.y, toolWindow.width, toolWindow.height);
  nextEntry = 1;
  nextButton = 1;
  nextTextBox = 1;
  nextCheckBox = 1;
  // The snap check box still holds its old state here: the rebuild keeps it.
  CreateToolWindowWidgets(CheckBoxState(kSnapCheckBox));
  MouseShow();
  EndToolWindow();
}
