// Runs a step in several child processes that are let go at the same moment, for tests of what
// two copies of the program do when they meet in one folder.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Forks count children; each waits until all are forked, then runs step(its number from 0) and
// ends with the status step returns. Returns each child's exit status (-1 when it did not exit).
// They are let go by closing a pipe that all of them wait on.
template <typename Step>
std::vector<int> RunTogether(int count, Step step) {
  int gate[2];
  std::vector<int> statuses(static_cast<size_t>(count), -1);
  if (pipe(gate) != 0) return statuses;
  std::vector<pid_t> children;
  for (int k = 0; k < count; ++k) {
    const pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }  // the end of the pipe: every child has been forked
      _exit(step(k));
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  for (size_t k = 0; k < children.size(); ++k) {
    int status = 0;
    if (children[k] > 0 && waitpid(children[k], &status, 0) == children[k] && WIFEXITED(status)) {
      statuses[k] = WEXITSTATUS(status);
    }
  }
  return statuses;
}
