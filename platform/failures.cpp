// The failure table, the errno translation and the program's one failure path.
#include "platform/failures.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/display.h"

int16_t lastFailureCode = 0;
int32_t failureCount = 0;

namespace {

struct FailureRow {
  int16_t code;
  const char* message;
};

constexpr FailureRow kFailureTable[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

// Set while LogError runs: a failure raised from inside the handler cannot be logged.
bool handlerRunning = false;

int taskDepth = 0;        // tasks begun and not yet ended
int16_t taskFailure = 0;  // the first failure of the outermost task running, 0 none

[[noreturn]] void EndWithReport(int16_t code, std::string_view fileConcerned) {
  std::string line = "korvane: ";
  line += FailureMessage(code);
  if (!fileConcerned.empty()) {
    line += ": ";
    line += fileConcerned;
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  DisplayEndProgram(1);
}

}  // namespace

const char* FailureMessage(int16_t code) {
  for (const FailureRow& row : kFailureTable) {
    if (row.code == code) return row.message;
  }
  return "Unknown error";
}

void RaiseFailure(int16_t code, std::string_view fileConcerned) {
  lastFailureCode = code;
  ++failureCount;
  if (!errorHandlerArmed || handlerRunning) EndWithReport(code, fileConcerned);
  handlerRunning = true;
  LogError(code);
  handlerRunning = false;
  if (taskDepth > 0) {
    if (taskFailure == 0) taskFailure = code;
    return;
  }
  std::string message = FailureMessage(code);
  if (!fileConcerned.empty()) message.append(": ").append(fileConcerned);
  DisplayShowFailure(message, code);
}

void BeginTask() {
  if (taskDepth++ == 0) taskFailure = 0;
}

void EndTask(std::string_view doing) {
  if (taskDepth == 0 || --taskDepth > 0 || taskFailure == 0) return;
  std::string message(doing);
  message.append(": ").append(FailureMessage(taskFailure));
  const int16_t code = taskFailure;
  taskFailure = 0;
  DisplayShowFailure(message, code);
}

int16_t FailureForErrno(int error, bool writing) {
  switch (error) {
    case ENOENT:
      // Reading: the file is missing. Writing creates the file, so only a directory can be.
      return writing ? kPathNotFound : kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EISDIR:
    case EEXIST:  // a name taken where a file was to be created anew
      return kPathFileAccessError;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEDIUM:
      return kDiskNotReady;  // no medium in the drive
    case EUCLEAN:
      return kDiskMediaError;  // the file system on the medium is damaged
    default:
      return kDeviceIoError;  // EIO and anything else the device reports
  }
}
