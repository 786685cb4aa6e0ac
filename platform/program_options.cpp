// The help and version options of the window and headless programs.
#include "platform/program_options.h"

ProgramOption OptionOf(int argc, const char* const* argv) {
  if (argc != 2) return ProgramOption::kRun;
  const std::string_view word = argv[1];
  if (word == "-h" || word == "--help") return ProgramOption::kHelp;
  if (word == "-V" || word == "--version") return ProgramOption::kVersion;
  return ProgramOption::kRun;
}
