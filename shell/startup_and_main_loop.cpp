// The program's entry: start values, start-up, the main loop, the external editor and the exit
// screen.
#include "shell/startup_and_main_loop.h"

#include <string_view>

#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/fixed_names.h"
#include "platform/graphics_surface.h"
#include "platform/letters.h"
#include "platform/palette.h"
#include "platform/pointer_and_system.h"
#include "platform/programs.h"
#include "platform/text_file.h"
#include "platform/working_folder.h"
#include "shell/tool_window_commands.h"
#include "widgets/buttons.h"
#include "widgets/text_box_and_list.h"
#include "widgets/tool_window.h"
#include "widgets/vector_font.h"

std::string currentFileName;
const char* const kExitTitle = "Thanks for using Korvane";
const char* const kCreditLine = "Korvane: draw it, then fly through it";

namespace {

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// A whole argument naming an existing map file, as a file manager hands it over, moves the
// program into the map's folder before anything reads the folder; the map's name, or "".
std::string EnterMapArgumentFolder() {
  if (programArguments.size() != 1) return "";
  std::string name = MapFileArgumentName(programArguments[0]);
  if (name.empty() || !EnterFolderOfFile(programArguments[0])) return "";
  return name;
}

// The map of a whole map-file argument, else characters 8 onward of the trimmed command line,
// name a map to load at start-up.
void LoadCommandLineMap(const std::string& argumentMap) {
  if (!argumentMap.empty()) {
    currentFileName = argumentMap;
    LoadMap(currentFileName);
    return;
  }
  std::string text = Trimmed(CommandLineText());
  if (text.size() <= 7) return;
  currentFileName = Trimmed(std::string_view(text).substr(7));
  LoadMap(currentFileName);
}

// The file the reload after the edit will open, so the editor works on that very file. A name
// that begins like an option is handed over as a path, so it cannot become an editor option.
std::string EditorArgument() {
  if (currentFileName.empty()) return "";
  std::string name = LookUpIgnoringCase(MapFileName(currentFileName));
  if (name[0] == '-' || name[0] == '+') name = "./" + name;
  return name;
}

}  // namespace

std::string MapFileArgumentName(std::string_view argument) {
  std::string_view name = argument.substr(argument.rfind('/') + 1);
  if (name.size() <= 4 || UpperLetters(name.substr(name.size() - 4)) != ".M3D") return "";
  name.remove_suffix(4);
  // A second dot would end the name early when the extension is put back.
  if (name.find('.') != std::string_view::npos) return "";
  return UpperLetters(name);
}

void SetStartValues() {
  ResetWallList();
  toolWindow.visible = 1;
  toolWindow.building = 0;
  nextEntry = 1;
  nextButton = 1;
  nextCheckBox = 1;
  nextTextBox = 1;
  fileList.listTop = 1;
  currentFileName.clear();
}

void ProgramEntry() {
  SetStartValues();
  const std::string argumentMap = EnterMapArgumentFolder();
  if (MouseReset() != -1) {
    PrintTextLine("Mouse not found");
  } else {
    PrintTextLine("Mouse found and initialized");
  }
  LoadFont();
  SetScreenMode(12);
  FloodFill(10, 10, kLightGrey);
  DrawGrid(10, 10);
  SaveRect(5, 10, 105, 210, windowBackground);
  ReadFileList();
  ToolWindowConstruction(-1);
  DrawFileList();
  LoadCursorFile(kCursorFile);
  MouseShow();
  LoadCommandLineMap(argumentMap);
  // From here on a failure is logged and the program goes on: ending it would lose the walls
  // drawn so far.
  errorHandlerArmed = true;
  MainLoop();
  ExitScreen();
}

void MainLoop() {
  for (;;) {
    CloseFile(inputFile);
    DisplayShowMapName(SaveTargetText(currentFileName));
    PointerSample sample = MouseStatus();
    bool edited = false;
    if (toolWindow.visible == 1) edited = FieldClicks(sample);
    if (toolWindow.visible == -1 && sample.left == -1) PlaceWallPoint();
    if (sample.right == -1) ToggleToolWindow();
    // A turn that edited the file name has used its press: the pointer may since have moved over
    // a button the user never clicked.
    if (toolWindow.visible == 1 && !edited) CommandDispatch(sample);
    std::string key = ReadKey();
    if (key == "E" || key == "e") ExternalEdit();
    if (key == "\x1b") return;
  }
}

void ExternalEdit() {
  RunProgram(TextEditorCommand(), EditorArgument());
  MouseHide();
  ClearScreen();
  FloodFill(10, 10, kLightGrey);
  DrawGrid(10, 10);
  LoadMap(currentFileName);
  toolWindow.visible = -1;
  LoadCursorFile(kCursorFile);
  MouseShow();
}

void DrawExitScreen() {
  ClearScreen();
  // A light-grey title with a light-blue edge and a heavy dark-blue shadow, and the credit line
  // in light grey over a heavy dark-grey copy.
  DrawText(kExitTitle, 29, 249, 20, kBlue, 1, 0);
  DrawText(kExitTitle, 30, 250, 20, kLightBlue, 0, 0);
  DrawText(kExitTitle, 31, 250, 20, kLightBlue, 0, 0);
  DrawText(kExitTitle, 30, 251, 20, kLightBlue, 0, 0);
  DrawText(kExitTitle, 31, 251, 20, kLightBlue, 0, 0);
  DrawText(kExitTitle, 30, 250, 20, kLightGrey, 0, 0);
  DrawText(kCreditLine, 35, 270, 8, kDarkGrey, 1, 0);
  DrawText(kCreditLine, 35, 270, 8, kLightGrey, 0, 0);
}

void ExitScreen() {
  MouseHide();
  DrawExitScreen();
  MouseShow();
  DisplayClosingScreen();
  WaitForKeyOrClick();
  DisplayEndProgram(0);
}
