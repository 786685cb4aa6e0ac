// External programs: the words of a command, starting a program and waiting for it, the user's
// text editor and how a window program without a terminal shows it. The back ends run programs
// through these (DisplayRunProgram).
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

// Whether program is an executable file in a folder of PATH.
bool OnPath(const char* program);

// The user's text editor: $VISUAL, else $EDITOR, else the system's "editor" when it is on PATH,
// else vi.
std::string TextEditorCommand();
// The same choice from the values given (blank values count as unset).
std::string TextEditorChoice(std::string_view visual, std::string_view editor, bool systemEditor);

// The program that opens a terminal window (the Debian alternative), and the option after which
// its arguments are the program to run there and that program's words.
constexpr char kTerminalWindowProgram[] = "x-terminal-emulator";
constexpr char kTerminalWindowRun[] = "-e";

// What running a terminal program from a window depends on.
struct ProgramSurroundings {
  bool terminal;        // standard input is a terminal, so the program can use it
  bool terminalWindow;  // kTerminalWindowProgram is on PATH
  std::string visual;   // $VISUAL: the user's editor, which may have a window of its own
};
// The words a window program runs for words meant for a terminal (the text editor on its file):
// the words themselves with a terminal; without one the words in a terminal window; without a
// terminal window the words alone when they begin with $VISUAL's (an editor with a window of
// its own, then); none when nothing could show the program.
std::vector<std::string> WindowProgramWords(const std::vector<std::string>& words,
                                            const ProgramSurroundings& around);
