// The page program's entry: the arguments and the script the page was opened with, the folder
// the page put the resources in, then Korvane; and the current map's file for the page's
// "Download map".
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/map_file.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "platform/web/web_page.h"
#include "shell/startup_and_main_loop.h"

namespace {

constexpr char kResourceFolder[] = "/korvane";  // where the page puts the resource files

std::string currentMapPath;  // kept for the page between two calls

}  // namespace

// The file "Download map" offers: the current map's file as Load and Save name it; "" before a
// map has a name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvane_current_map() {
  currentMapPath = currentFileName.empty() ? "" : LookUpIgnoringCase(MapFileName(currentFileName));
  return currentMapPath.c_str();
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) programArguments.emplace_back(argv[i]);
  programFolder = kResourceFolder;
  int size = 0;
  if (char* text = korvane_web_script_text(&size)) {
    // Every byte counts, a NUL or a byte-order mark as much as any other.
    bool started = StartWebScript(std::string_view(text, size_t(size)));
    std::free(text);
    if (!started) DisplayEndProgram(2);
  }
  ProgramEntry();
}
