// Sequential text files over POSIX descriptors: a read file is taken in whole at its open, lines
// are written straight through with write(2).
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/failures.h"
#include "platform/number_text.h"

TextFile inputFile{false, false, -1, {}, {}, 0};
int64_t diskFullAfterBytes = -1;
int64_t bytesWritten = 0;
std::string programFolder;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

void MarkClosed(TextFile& file) {
  file.open = false;
  file.writing = false;
  file.fd = -1;
  std::string().swap(file.data);
  file.position = 0;
}

// Raises the failure for the current errno and leaves the file closed.
bool FailOpen(TextFile& file, int error, bool writing) {
  MarkClosed(file);
  RaiseFailure(FailureForErrno(error, writing), file.name);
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
  MarkClosed(file);
  RaiseFailure(kBadFileName, file.name);
  return false;
}

bool ReadWholeFile(TextFile& file, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return FailOpen(file, errno, false);
  if (S_ISDIR(info.st_mode)) return FailOpen(file, EISDIR, false);
  try {
    if (S_ISREG(info.st_mode) && info.st_size > 0) file.data.reserve(info.st_size);
    char buffer[65536];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FailOpen(file, errno, false);
      if (got == 0) break;
      file.data.append(buffer, static_cast<size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    MarkClosed(file);
    RaiseFailure(kOutOfMemory, file.name);
    return false;
  }
  return true;
}

bool OpenForOutput(TextFile& file, std::string_view path, int flags) {
  CloseFile(file);
  file.name = std::string(path);
  if (!NameAccepted(file)) return false;
  int fd = open(file.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd < 0) return FailOpen(file, errno, true);
  file.open = true;
  file.writing = true;
  file.fd = fd;
  return true;
}

// A read needs a file open for reading with bytes left; the failure is raised otherwise.
bool ReadyToRead(TextFile& file) {
  if (!file.open || file.writing) {
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  if (file.position >= file.data.size()) {
    RaiseFailure(kInputPastEndOfFile, file.name);
    return false;
  }
  return true;
}

// The item starting at the file's position: up to a comma or a line end, trailing blanks
// dropped; the comma or the line end (CR LF, LF or a lone CR) is consumed with it.
std::string_view TakeItem(TextFile& file) {
  const std::string& data = file.data;
  size_t start = file.position;
  size_t end = start;
  while (end < data.size() && data[end] != ',' && !IsLineEnd(data[end])) ++end;
  size_t next = end;
  if (next < data.size()) {
    if (data[next] == '\r' && next + 1 < data.size() && data[next + 1] == '\n') ++next;
    ++next;
  }
  file.position = next;
  while (end > start && IsBlank(data[end - 1])) --end;
  return std::string_view(data).substr(start, end - start);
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
  int fd = open(file.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    MarkClosed(file);
    RaiseFailure(MissingForReading(file.name), file.name);
    return false;
  }
  if (fd < 0) return FailOpen(file, errno, false);
  bool read = ReadWholeFile(file, fd);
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

bool ReadNumberItem(TextFile& file, int16_t& value) {
  if (file.open && !file.writing) {
    while (file.position < file.data.size() &&
           (IsBlank(file.data[file.position]) || IsLineEnd(file.data[file.position]))) {
      ++file.position;
    }
  }
  if (!ReadyToRead(file)) return false;
  if (!ParseInteger16(TakeItem(file), value)) {
    RaiseFailure(kOverflow, file.name);
    return false;
  }
  return true;
}

bool ReadTextItem(TextFile& file, std::string& text) {
  if (file.open && !file.writing) {
    while (file.position < file.data.size() && IsBlank(file.data[file.position])) ++file.position;
  }
  if (!ReadyToRead(file)) return false;
  text = std::string(TakeItem(file));
  return true;
}

bool ReadLine(TextFile& file, std::string& line) {
  if (!ReadyToRead(file)) return false;
  const std::string& data = file.data;
  size_t start = file.position;
  size_t end = data.find('\n', start);
  if (end == std::string::npos) {
    end = data.size();
    file.position = end;
  } else {
    file.position = end + 1;
  }
  if (end > start && data[end - 1] == '\r') --end;
  line.assign(data, start, end - start);
  return true;
}

bool AtEndOfFile(TextFile& file, bool& atEnd) {
  if (!file.open || file.writing) {
    atEnd = true;  // a caller's reading loop stops even if it ignores the failure
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  atEnd = file.position >= file.data.size();
  return true;
}

bool WriteLine(TextFile& file, std::string_view text) {
  if (!file.open || !file.writing) {
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  std::string bytes(text);
  bytes += "\r\n";
  size_t room = bytes.size();
  if (diskFullAfterBytes >= 0) {
    int64_t left = diskFullAfterBytes > bytesWritten ? diskFullAfterBytes - bytesWritten : 0;
    if (left < static_cast<int64_t>(room)) room = static_cast<size_t>(left);
  }
  size_t done = 0;
  while (done < room) {
    ssize_t put = write(file.fd, bytes.data() + done, room - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      RaiseFailure(FailureForErrno(errno, true), file.name);
      return false;
    }
    done += static_cast<size_t>(put);
    bytesWritten += put;
  }
  if (done < bytes.size()) {
    RaiseFailure(kDiskFull, file.name);
    return false;
  }
  return true;
}

bool CloseFile(TextFile& file) {
  if (!file.open) return true;
  bool writing = file.writing;
  int fd = file.fd;
  MarkClosed(file);
  if (writing && close(fd) != 0) {
    RaiseFailure(FailureForErrno(errno, true), file.name);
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
