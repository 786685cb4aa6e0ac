// The program's failure numbers and its one failure path.
#pragma once
#include <cstdint>
#include <string_view>

enum FailureCode : int16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// "File not found" and so on; "Unknown error" for a number outside the table.
const char* FailureMessage(int16_t code);

// The failure path. Before the error handler is armed it writes "korvane: MESSAGE: FILE" (or
// "korvane: MESSAGE") to standard error and ends the program with status 1; once armed it hands
// the code to LogError and returns, and the caller goes on with its next step.
void RaiseFailure(int16_t code, std::string_view fileConcerned = {});

// A task the user asked for (loading or saving a map, running the text editor). Once the error
// handler is armed, the failures raised while a task runs are shown to the user outside the
// picture (DisplayShowFailure) as one message when it ends, "DOING: MESSAGE" with the first
// failure's message, since the later ones mostly follow from it. A task begun inside another is
// part of it. A failure outside any task is shown on its own, as "MESSAGE: FILE".
void BeginTask();
void EndTask(std::string_view doing);

// Defined by editor/map_file.cpp: clear at start-up, set when the main loop begins and by every
// map load, never cleared. While clear a failure ends the program; once set it is logged and the
// failed step is skipped.
extern bool errorHandlerArmed;
// Defined by editor/map_file.cpp: appends the failure's five-line record to the error log, with
// a low beep.
void LogError(int16_t code);

// What the last RaiseFailure was given, and how many failures were raised in all (for tests and
// diagnostics; nothing in the program acts on them).
extern int16_t lastFailureCode;
extern int32_t failureCount;

// The failure number for an errno value from opening, reading or writing a file.
int16_t FailureForErrno(int error, bool writing);
