// The window program's entry: takes the arguments and the program's folder, then runs Korvane.
#include <string>

#include "platform/files.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) programArguments.emplace_back(argv[i]);
  programFolder = ExecutableFolder();
  // The window opens with the first screen mode, after the start-up text has been written.
  ProgramEntry();
}
