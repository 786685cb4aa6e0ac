// The window program's entry: takes the arguments and the program's folder, then runs Korvane.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/pointer_and_system.h"
#include "platform/program_options.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"

namespace {

constexpr char kUsage[] =
    "usage: korvane [ARGUMENT TEXT]\n"
    "Draws wall maps on a 640x480 16-colour canvas and views them in a wireframe 3D view.\n"
    "The argument text's characters from the eighth on name a map to load at start-up\n"
    "(korvane ABCDEFGhouse loads HOUSE.M3D); maps, ERROR.LOG and the temporary files are\n"
    "in the current folder.\n"
    "  korvane -h, --help     prints this text\n"
    "  korvane -V, --version  prints the version\n"
    "See korvane(1) for the keys.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only the whole argument list is an option; any other text is the program's argument text,
  // so these two never reach the window.
  switch (OptionOf(argc, argv)) {
    case ProgramOption::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case ProgramOption::kVersion:
      std::puts("korvane " KORVANE_VERSION);
      return 0;
    case ProgramOption::kRun:
      break;
  }
  // Interrupt and terminate signals end the program at once, as they always have: left to SDL
  // they would arrive as a request to close the window, which now leads to the closing screen.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // the window's close request is enough
  for (int i = 1; i < argc; ++i) programArguments.emplace_back(argv[i]);
  programFolder = ExecutableFolder();
  // The window opens with the first screen mode, after the start-up text has been written.
  ProgramEntry();
}
