// The program's one tool window: its widgets in creation order, field clicks and the commands.
#include "shell/tool_window_commands.h"

#include <string>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "shell/startup_and_main_loop.h"
#include "viewer/scene.h"
#include "widgets/buttons.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"

namespace {

enum Command : int16_t {
  kQuit = 1,
  kHide = 2,
  kLoad = 3,
  kSave = 4,
  kNew = 5,
  kScrollUp = 6,
  kScrollDown = 7,
  kView3D = 8,
};

bool StrictlyInside(const TextBox& box, int16_t px, int16_t py) {
  return box.x < px && px < box.x + box.width && box.y < py && py < box.y + box.height;
}

// Load and Save act on names whose base (the text before the first ".") has 1 to 7 characters,
// so a name that a Load or Save has already given its ".M3D" still works.
bool UsableMapName(const std::string& name) {
  size_t base = name.find('.');
  if (base == std::string::npos) base = name.size();
  return base >= 1 && base <= 7;
}

}  // namespace

std::string SaveTargetText(const std::string& name) {
  if (name.empty()) return "";
  if (UsableMapName(name)) return MapFileName(name);
  const char* why = name[0] == '.' ? " - no name before the dot" : " - name too long";
  return name + why + ": Save and Load take 1 to 7 characters";
}

void ToolWindowConstruction(int16_t checkBoxState) {
  OpenToolWindow(5, 10, 100, 200);
  CreateToolWindowWidgets(checkBoxState);
  EndToolWindow();
}

void CreateToolWindowWidgets(int16_t checkBoxState) {
  CreateButton(80, 5, 14, 15, 2, kQuitIcon);
  CreateButton(60, 5, 15, 15, 2, kHideIcon);
  CreateButton(5, 55, 50, 25, 1, "Load");
  CreateButton(50, 85, 45, 25, 1, "Save");
  CreateButton(5, 85, 40, 25, 1, "New");
  CreateButton(5, 179, 18, 18, 2, kUpArrowIcon);
  CreateButton(77, 179, 18, 18, 2, kDownArrowIcon);
  CreateCheckBox(30, 180, checkBoxState, "S T G");
  CreateButton(60, 55, 35, 25, 2, kViewerIcon);
  CreateTextBox(5, 30, 89, 20);
  CreateTextBox(5, 115, 89, 58);
}

bool FieldClicks(const PointerSample& sample) {
  bool edited = false;
  if (sample.left == -1 && StrictlyInside(textBoxTable[kFileNameBox], sample.x, sample.y)) {
    EditTextBox(kFileNameBox);
    currentFileName = textBoxTable[kFileNameBox].text;
    edited = true;
  }
  if (sample.left == -1 && StrictlyInside(textBoxTable[kFileListBox], sample.x, sample.y)) {
    PickListEntry(sample.y);
  }
  ClickCheckBoxes(sample);
  return edited;
}

void CommandDispatch(const PointerSample& sample) {
  for (int16_t n = 1; n < nextButton; ++n) {
    if (buttonTable[n].live != 1 || HitTestButton(n) != 1 || sample.left != -1) continue;
    if (TrackButtonPress(n) != 1) continue;
    RunToolCommand(n);
    // Hiding goes on the way the right button does. A command that took the window off the
    // screen (hide, Load, New, 3D) also ends the turn's tests: a drag would draw the hidden
    // window again over a stale background.
    if (toolWindow.visible != 1) return;
    break;
  }
  const ToolWindow& w = toolWindow;
  if (sample.left == -1 && w.x + 2 < sample.x && sample.x < w.x + w.width - 3 &&
      w.y + 2 < sample.y && sample.y < w.y + 22) {
    DragToolWindow();
  }
}

void RunToolCommand(int16_t command) {
  switch (command) {
    case kQuit:
      ExitScreen();
    case kHide:
      toolWindow.visible = 1;
      ToggleToolWindow();
      break;
    case kLoad:
      if (UsableMapName(currentFileName)) LoadMap(currentFileName);
      break;
    case kSave:
      if (UsableMapName(currentFileName)) SaveMap(currentFileName);
      break;
    case kNew:
      NewMap();
      break;
    case kScrollUp:
      ScrollListUp();
      break;
    case kScrollDown:
      ScrollListDown();
      break;
    case kView3D:
      LaunchViewer();
      break;
    default:
      break;
  }
}

void LaunchViewer() {
  std::string temporary = kTemporaryMapBase;
  // When the walls could not be written, the viewer and the reload would show (and then put on
  // the canvas) whatever an older temporary map holds: keep the editor as it is instead.
  if (!SaveMap(temporary)) return;
  MouseHide();
  SetScreenMode(9);
  RunViewer();
  SetScreenMode(12);
  LoadCursorFile(kCursorFile);
  MouseShow();
  std::string reload = kTemporaryMapBase;
  LoadMap(reload);
}
