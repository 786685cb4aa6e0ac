// A preload library for session tests: makes chosen file-system calls of korvane-headless fail
// as a faulty or full disk would, as KORVANE_FAULT says. Faults are "CALL:PATH:ERRNO[:BYTES]",
// several joined by ';'. PATH is a part of the file's path (for rename, of the new name):
//   write   the first BYTES bytes written pass (the write that reaches the limit comes back
//           short), every later write fails with ERRNO
//   short   every write passes at most BYTES bytes (at least 1) and says so, without an error
//   read    every read fails with ERRNO
//   fsync   fsync and fdatasync fail with ERRNO
//   close   the file is closed, then close reports ERRNO
//   rename  nothing is renamed, rename fails with ERRNO
//   tmpfile an unnamed file (O_TMPFILE) in a folder whose path contains PATH is refused with
//           ERRNO, as on a file system without them ("tmpfile:/:EOPNOTSUPP" refuses them all)
// An unnamed file's path ends in "/#" and its number, so "/#" as PATH names unnamed files.
// The real calls are made as system calls, so nothing here depends on the order of libraries.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>

namespace {

enum Call { kWrite, kShort, kRead, kFsync, kClose, kRename, kTmpfile };

struct Fault {
  Call call;
  char path[256];
  int error;
  int64_t bytes;  // write: bytes that pass before the failure; short: bytes per call
  int64_t done;   // write: bytes passed so far
};

Fault faults[8];
int faultCount = -1;  // -1 until KORVANE_FAULT has been read

struct Name {
  const char* text;
  int value;
};
constexpr Name kCalls[] = {{"write", kWrite},    {"short", kShort}, {"read", kRead},
                           {"fsync", kFsync},    {"close", kClose}, {"rename", kRename},
                           {"tmpfile", kTmpfile}};
constexpr Name kErrors[] = {{"EIO", EIO},         {"ENOSPC", ENOSPC},        {"EDQUOT", EDQUOT},
                            {"EROFS", EROFS},     {"EXDEV", EXDEV},          {"EACCES", EACCES},
                            {"EPERM", EPERM},     {"EFBIG", EFBIG},          {"ENOMEM", ENOMEM},
                            {"EUCLEAN", EUCLEAN}, {"EOPNOTSUPP", EOPNOTSUPP}};

// The next field of text up to stop (or the end), copied into out; text moves past the stop.
void TakeField(const char*& text, char stop, char* out, size_t size) {
  size_t n = 0;
  while (*text != '\0' && *text != stop && *text != ';') {
    if (n + 1 < size) out[n++] = *text;
    ++text;
  }
  out[n] = '\0';
  if (*text == stop) ++text;
}

int Lookup(const Name* names, size_t count, const char* text) {
  for (size_t i = 0; i < count; ++i) {
    if (strcmp(names[i].text, text) == 0) return names[i].value;
  }
  return -1;
}

void ReadFaults() {
  faultCount = 0;
  const char* text = getenv("KORVANE_FAULT");
  while (text != nullptr && *text != '\0' && faultCount < 8) {
    char call[16], error[16], bytes[24];
    Fault& f = faults[faultCount];
    TakeField(text, ':', call, sizeof call);
    TakeField(text, ':', f.path, sizeof f.path);
    TakeField(text, ':', error, sizeof error);
    TakeField(text, ';', bytes, sizeof bytes);
    if (*text == ';') ++text;
    const int c = Lookup(kCalls, sizeof kCalls / sizeof kCalls[0], call);
    const int e = Lookup(kErrors, sizeof kErrors / sizeof kErrors[0], error);
    if (c < 0 || (e < 0 && c != kShort) || f.path[0] == '\0') continue;  // not understood
    f.call = static_cast<Call>(c);
    f.error = e;
    f.bytes = strtoll(bytes, nullptr, 10);
    f.done = 0;
    ++faultCount;
  }
}

// The fault of this call for a file whose path contains its PATH; null when there is none.
Fault* FaultFor(Call call, const char* path) {
  if (faultCount < 0) ReadFaults();
  for (int i = 0; i < faultCount; ++i) {
    if (faults[i].call == call && path != nullptr && strstr(path, faults[i].path) != nullptr) {
      return &faults[i];
    }
  }
  return nullptr;
}

Fault* FaultForDescriptor(Call call, int fd) {
  if (faultCount < 0) ReadFaults();
  if (faultCount == 0) return nullptr;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return nullptr;
  path[length] = '\0';
  return FaultFor(call, path);
}

ssize_t Failed(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  if (Fault* f = FaultForDescriptor(kWrite, fd)) {
    const int64_t left = f->bytes - f->done;
    if (left <= 0) return Failed(f->error);
    if (static_cast<int64_t>(size) > left) size = static_cast<size_t>(left);
    const ssize_t put = syscall(SYS_write, fd, data, size);
    if (put > 0) f->done += put;
    return put;
  }
  if (Fault* f = FaultForDescriptor(kShort, fd)) {
    const size_t most = f->bytes > 0 ? static_cast<size_t>(f->bytes) : 1;
    if (size > most) size = most;
  }
  return syscall(SYS_write, fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
  if (Fault* f = FaultForDescriptor(kRead, fd)) return Failed(f->error);
  return syscall(SYS_read, fd, data, size);
}

int fsync(int fd) {
  if (Fault* f = FaultForDescriptor(kFsync, fd)) return static_cast<int>(Failed(f->error));
  return static_cast<int>(syscall(SYS_fsync, fd));
}

int fdatasync(int fd) {
  if (Fault* f = FaultForDescriptor(kFsync, fd)) return static_cast<int>(Failed(f->error));
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

int close(int fd) {
  Fault* f = FaultForDescriptor(kClose, fd);
  const int closed = static_cast<int>(syscall(SYS_close, fd));
  if (f != nullptr && closed == 0) return static_cast<int>(Failed(f->error));
  return closed;
}

int rename(const char* from, const char* to) {
  if (Fault* f = FaultFor(kRename, to)) return static_cast<int>(Failed(f->error));
  return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    char folder[4096];
    if (path[0] != '/' && getcwd(folder, sizeof folder) != nullptr) {
      strncat(folder, "/", sizeof folder - strlen(folder) - 1);
      strncat(folder, path, sizeof folder - strlen(folder) - 1);
    } else {
      snprintf(folder, sizeof folder, "%s", path);
    }
    if (Fault* f = FaultFor(kTmpfile, folder)) return static_cast<int>(Failed(f->error));
  }
  return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

}  // extern "C"
