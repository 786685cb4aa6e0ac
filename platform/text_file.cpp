// Sequential text files over POSIX descriptors: opening (a read file is taken in at its open, up
// to the read limit), closing, and the resource search. The reads are in text_file_reading.cpp,
// the writes in text_file_writing.cpp.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/failures.h"
#include "platform/regular_file.h"

TextFile inputFile{false, false, -1, {}, {}, 0};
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

// Takes in the file's bytes up to the read limit; the rest of the file is never read.
bool ReadWholeFile(TextFile& file, int fd) {
  struct stat info;
  try {
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      file.data.reserve(std::min<size_t>(static_cast<size_t>(info.st_size), kReadLimit));
    }
    char buffer[65536];
    while (file.data.size() < kReadLimit) {
      const size_t want = std::min(sizeof buffer, kReadLimit - file.data.size());
      const ssize_t got = read(fd, buffer, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FailOpen(file, FailureForErrno(errno, false));
      if (got == 0) break;
      file.data.append(buffer, static_cast<size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    return FailOpen(file, kOutOfMemory);
  }
  return true;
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
  const bool read = ReadWholeFile(file, fd);
  close(fd);  // everything is in data now; a close error after reading loses nothing
  if (!read) return false;
  file.open = true;
  file.writing = false;
  file.fd = -1;
  file.position = 0;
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
