// The two options both programs take, as the whole command line: help and version.
#pragma once
#include <string_view>

enum class ProgramOption { kRun, kHelp, kVersion };

// -h or --help asks for the usage and -V or --version for the version, only as the one argument:
// any other command line is the program's own (so "-h" among other words is argument text).
ProgramOption OptionOf(int argc, const char* const* argv);
