// External programs: the words of a command, starting a program and waiting for it, and the
// user's text editor. The back ends run programs through these (DisplayRunProgram).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The program's words split at blanks (no quoting: there is no shell in between), with argument
// as one more word when it is not empty.
std::vector<std::string> ProgramWords(std::string_view program, std::string_view argument);

// A started program, until ProgramFinished has seen it end.
struct RunningProgram {
  int pid;  // the child process; 0 when none was started
};

// Starts words[0] (searched on PATH) with the other words as its arguments. False when it could
// not be started at all (no words, no such program).
bool StartProgram(const std::vector<std::string>& words, RunningProgram& program);
// True once the program has ended (its exit status does not matter); never waits.
bool ProgramFinished(RunningProgram& program);

// The value of an environment variable; "" when it is not set.
std::string EnvironmentValue(const char* name);

// The user's text editor: $VISUAL, else $EDITOR, else the system's "editor" when it is on PATH,
// else vi.
std::string TextEditorCommand();
