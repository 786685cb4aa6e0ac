// External programs over posix_spawnp and waitpid, the editor choice from the environment, and
// how a window program without a terminal shows a terminal editor.
#include "platform/programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Splits a command into words, starts it as a child process without a shell, and tells by polling
// when it has ended. Words from ProgramWords may pass through WindowProgramWords before
// StartProgram takes them; an empty list makes the start fail. The pid in RunningProgram is the
// only state kept between StartProgram and ProgramFinished.
extern char** environ;

namespace {

bool AllBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

bool OnPath(const char* program) {
  const std::string path = EnvironmentValue("PATH");
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string candidate(rest.substr(0, colon));
    // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current folder.
    if (candidate.empty()) candidate.assign(1, '.');
    candidate.append("/").append(program);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// The argument is never split, so a file name with blanks stays whole: "vi  -R" with "a b.txt"
// gives "vi", "-R" and "a b.txt".
std::vector<std::string> ProgramWords(std::string_view program, std::string_view argument) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < program.size()) {
    while (i < program.size() && program[i] == ' ') ++i;
    size_t start = i;
    while (i < program.size() && program[i] != ' ') ++i;
    if (i > start) words.emplace_back(program.substr(start, i - start));
  }
  if (!argument.empty()) words.emplace_back(argument);
  return words;
}

bool StartProgram(const std::vector<std::string>& words, RunningProgram& program) {
  // Cleared first, so that after a failed start ProgramFinished answers true at once.
  program.pid = 0;
  if (words.empty()) return false;
  // argv needs writable characters. The pointers lead into these copies, which must stay unchanged
  // until the spawn.
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  // What the program writes must come after what Korvane wrote before it.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  program.pid = child;
  return true;
}

bool ProgramFinished(RunningProgram& program) {
  if (program.pid <= 0) return true;
  int status = 0;
  pid_t done = waitpid(program.pid, &status, WNOHANG);
  // A result of 0 means still running, and an interrupted call is simply tried at the next poll.
  // The pid is cleared once the child is gone, since the system may give that number to another
  // process.
  if (done == program.pid || (done < 0 && errno != EINTR)) {  // ended, or no such child any more
    program.pid = 0;
    return true;
  }
  return false;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string TextEditorCommand() {
  return TextEditorChoice(EnvironmentValue("VISUAL"), EnvironmentValue("EDITOR"), OnPath("editor"));
}

// The chosen text is returned unsplit, so options in it survive until ProgramWords.
std::string TextEditorChoice(std::string_view visual, std::string_view editor, bool systemEditor) {
  if (!AllBlank(visual)) return std::string(visual);
  if (!AllBlank(editor)) return std::string(editor);
  return systemEditor ? "editor" : "vi";
}

std::vector<std::string> WindowProgramWords(const std::vector<std::string>& words,
                                            const ProgramSurroundings& around) {
  if (around.terminal || words.empty()) return words;
  if (around.terminalWindow) {
    std::vector<std::string> shown{kTerminalWindowProgram, kTerminalWindowRun};
    shown.insert(shown.end(), words.begin(), words.end());
    return shown;
  }
  const std::vector<std::string> visual = ProgramWords(around.visual, "");
  // With $VISUAL "gvim -f", the words "gvim", "-f", "a.txt" match. The size test keeps std::equal
  // from reading past the end of words.
  if (!visual.empty() && words.size() >= visual.size() &&
      std::equal(visual.begin(), visual.end(), words.begin())) {
    return words;
  }
  return {};
}
