// Runs korvane-headless as a child process for whole-program tests, the fixture of such a
// session, and small file helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pictures.h"

struct SessionResult {
  int status;  // the exit status; 128 + signal when killed; -1 when it could not run or timed out
  std::string out, err;
};

// Writes script to a file outside folder and runs korvane-headless in folder with the harness
// options and, after "--", the program arguments. Waits at most timeoutSeconds. environment
// holds NAME=VALUE entries that are added to the test's own (or replace its entries).
SessionResult RunSession(const std::string& folder, const std::string& script,
                         const std::vector<std::string>& harnessOptions = {},
                         const std::vector<std::string>& programArguments = {},
                         int timeoutSeconds = 120,
                         const std::vector<std::string>& environment = {});
// The same with another copy of korvane-headless.
SessionResult RunSessionOf(const std::string& program, const std::string& folder,
                           const std::string& script,
                           const std::vector<std::string>& harnessOptions = {},
                           const std::vector<std::string>& programArguments = {},
                           int timeoutSeconds = 120);

// korvane-headless with its resources in a folder of the temporary directory that every user may
// read, for sessions run as another user: the build folder may be closed to them (a checkout in a
// folder of mode 0700). Made once per test process, and removed at its end; call it before
// changing user.
const std::string& ProgramForAnyUser();

// The environment that makes a session's file-system calls fail through the preload library
// support/fault_shim.cpp: fault is "CALL:PATH:ERRNO[:BYTES]", several joined by ';' (see there).
// The sanitizers' runtime is told not to insist on coming first among the libraries.
std::vector<std::string> FaultEnvironment(const std::string& fault);

// A fresh empty folder under the temporary directory; RemoveFolder deletes it with its contents.
std::string MakeTempFolder();
void RemoveFolder(const std::string& folder);

std::string ReadFile(const std::string& path);  // "" when missing
bool WriteFile(const std::string& path, const std::string& text);
// The failure numbers of the error records in text, in order, and of those in the log at path.
std::vector<int> RecordCodes(const std::string& text);
std::vector<int> LoggedCodes(const std::string& path);

// Script text for the usual steps of a session. kQuit: Escape, then a key for the closing screen.
extern const char kQuit[];
// A click held long enough for a main-loop turn's sample to see it: a turn with the tool window
// shown polls about ten times (its sample, one hit test per button, the key).
std::string Click(int x, int y, const char* button = "left");
// A right click on the canvas: hides the tool window, or shows it again.
std::string RightClick();

// A whole session in a fresh folder of its own, which the harness runs in and writes its shots
// to; removed afterwards, whatever its permissions were left at.
class SessionTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const;
  // Runs the script in the folder with its shots going there too.
  SessionResult Run(const std::string& script, std::vector<std::string> options = {},
                    const std::vector<std::string>& arguments = {});
  // The same with the faults of FaultEnvironment.
  SessionResult RunWithFault(const std::string& script, const std::string& fault,
                             std::vector<std::string> options = {},
                             const std::vector<std::string>& arguments = {});
  PngIndices Shot(const std::string& name) const;  // the shot NAME of the last run

  std::string folder;
};
