// Sequential text files over POSIX descriptors: opening (a read file's first bytes are taken in
// at its open, the rest as the reads reach them), closing, and the resource search. The reads are
// in text_file_reading.cpp, the writes in text_file_writing.cpp.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failures.h"
#include "platform/regular_file.h"

TextFile inputFile{false, false, -1, {}, {}, 0, 0};
int64_t diskFullAfterBytes = -1;
int64_t bytesWritten = 0;
std::string programFolder;

namespace {

void MarkClosed(TextFile& file) {
  file.open = false;
  file.writing = false;
  file.fd = -1;
  std::string().swap(file.data);
  file.position = 0;
  file.passed = 0;
}

// Raises the failure of an open and leaves the file closed.
bool FailOpen(TextFile& file, int16_t code) {
  MarkClosed(file);
  RaiseFailure(code, file.name);
  return false;
}

// A file to be read that is missing: "File not found" when its folder is there, "Path not
// found" when a folder on the way to it is not.
int16_t MissingForReading(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return kFileNotFound;
  struct stat info;
  const std::string folder = path.substr(0, slash);
  return stat(folder.c_str(), &info) == 0 ? kFileNotFound : kPathNotFound;
}

// Names that no file system takes: empty ones, and ones with a NUL, which the system would cut
// short and so open some other file.
bool NameAccepted(TextFile& file) {
  if (!file.name.empty() && file.name.find('\0') == std::string::npos) return true;
  return FailOpen(file, kBadFileName);
}

bool OpenForOutput(TextFile& file, std::string_view path, int flags) {
  CloseFile(file);
  file.name = std::string(path);
  if (!NameAccepted(file)) return false;
  bool notRegular = false;
  const int fd = OpenRegular(file.name.c_str(), O_WRONLY | O_CREAT | flags, 0666, notRegular);
  if (fd < 0) {
    return FailOpen(file,
                    notRegular ? int16_t{kPathFileAccessError} : FailureForErrno(errno, true));
  }
  AttachForWriting(file, fd, path);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool OpenForReading(TextFile& file, std::string_view path) {
  CloseFile(file);
  file.name = std::string(path);
  if (!NameAccepted(file)) return false;
  bool notRegular = false;
  const int fd = OpenRegular(file.name.c_str(), O_RDONLY, 0, notRegular);
  if (fd < 0) {
    if (notRegular) return FailOpen(file, kPathFileAccessError);
    if (errno == ENOENT) return FailOpen(file, MissingForReading(file.name));
    return FailOpen(file, FailureForErrno(errno, false));
  }
  file.open = true;
  file.writing = false;
  file.fd = fd;
  file.position = 0;
  file.passed = 0;
  // The first bytes are taken in now, so that a file that cannot be read fails at its open.
  if (const int16_t code = TakeInMore(file)) {
    CloseFile(file);
    return FailOpen(file, code);
  }
  return true;
}

bool OpenForWriting(TextFile& file, std::string_view path) {
  return OpenForOutput(file, path, O_TRUNC);
}

bool OpenForAppending(TextFile& file, std::string_view path) {
  return OpenForOutput(file, path, O_APPEND);
}

void AttachForWriting(TextFile& file, int fd, std::string_view name) {
  CloseFile(file);
  MarkClosed(file);
  file.name = std::string(name);
  file.open = true;
  file.writing = true;
  file.fd = fd;
}

bool CloseFile(TextFile& file) {
  if (!file.open) return true;
  const bool writing = file.writing;
  const int fd = file.fd;
  int16_t code = writing ? FlushFile(file) : 0;
  MarkClosed(file);
  // A close error after reading loses nothing: what was read has been read.
  if (!writing && fd >= 0) close(fd);
  if (writing && close(fd) != 0 && code == 0) code = FailureForErrno(errno, true);
  if (code != 0) {
    RaiseFailure(code, file.name);
    return false;
  }
  return true;
}

std::string ResourcePath(std::string_view name) {
  std::string plain(name);
  if (FileExists(plain)) return plain;
  if (!programFolder.empty()) {
    std::string beside = programFolder + "/" + plain;
    if (FileExists(beside)) return beside;
    std::string shared = programFolder + "/../share/korvane/" + plain;
    if (FileExists(shared)) return shared;
  }
  return plain;
}
