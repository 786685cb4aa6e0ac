// The window program's entry: takes the arguments and the program's folder, then runs Korvane.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "shell/startup_and_main_loop.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) programArguments.emplace_back(argv[i]);
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    std::string exe(path, size_t(length));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) programFolder = slash == 0 ? "/" : exe.substr(0, slash);
  }
  // The window opens with the first screen mode, after the start-up text has been written.
  ProgramEntry();
}
