// The window program's entry: takes the arguments and the program's folder, then runs Korvane.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"

namespace {

constexpr char kUsage[] =
    "usage: korvane [ARGUMENT TEXT]\n"
    "Draws wall maps on a 640x480 16-colour canvas and views them in a wireframe 3D view.\n"
    "The argument text's characters from the eighth on name a map to load at start-up\n"
    "(korvane ABCDEFGhouse loads HOUSE.M3D); maps, ERROR.LOG and the temporary files are\n"
    "in the current folder.\n"
    "  korvane --help     prints this text\n"
    "  korvane --version  prints the version\n"
    "See korvane(1) for the keys.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only the whole argument list "--help" or "--version" is an option; any other text is the
  // program's argument text, so these two never reach the window.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("korvane " KORVANE_VERSION);
    return 0;
  }
  for (int i = 1; i < argc; ++i) programArguments.emplace_back(argv[i]);
  programFolder = ExecutableFolder();
  // The window opens with the first screen mode, after the start-up text has been written.
  ProgramEntry();
}
