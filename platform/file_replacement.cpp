// The safe replacement of a file over POSIX calls: an exclusively created temporary file beside
// it that keeps the old file's owner and mode, made durable and then renamed over it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/failures.h"
#include "platform/files.h"
#include "platform/regular_file.h"

uint64_t temporaryNameSeed = 0;

namespace {

constexpr char kTemporaryMark[] = ".tmp-";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder part of path with its final '/' ("" for a plain name), and the name after it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A well-mixed 64-bit value from x (the finaliser of splitmix64).
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t RandomSeed() {
  uint64_t seed = 0;
  if (getentropy(&seed, sizeof seed) == 0) return seed;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Mix(static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32));
}

// A temporary name of a replacement of the file named base, as this program or an older one
// (whose names ended in its process number) made it: the mark, then letters and digits only.
bool IsTemporaryOf(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + kTemporaryMark;
  if (entry.size() <= prefix.size() || entry.size() > prefix.size() + 16) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Removes the temporaries of path that a killed save left: regular files only (a link is never
// followed nor removed), and none that a running save still holds locked.
void RemoveLeftTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = NameOf(path);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    const std::string left = folder + entry->d_name;
    bool notRegular = false;
    const int fd = OpenRegular(left.c_str(), O_RDONLY | O_NOFOLLOW, 0, notRegular);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(left.c_str());
    close(fd);
  }
  closedir(dir);
}

// Creates the temporary file exclusively under the first free name; the descriptor, or -1
// with errno set (EEXIST when every name was taken).
int CreateTemporary(FileReplacement& replacement) {
  const uint64_t seed = temporaryNameSeed != 0 ? temporaryNameSeed : RandomSeed();
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    replacement.tempPath = TemporaryName(replacement.path, seed, attempt);
    const int fd = open(replacement.tempPath.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  replacement.tempPath.clear();  // nothing of this save's to remove
  errno = error;
  return -1;
}

void ReleaseLock(FileReplacement& replacement) {
  if (replacement.lockFd >= 0) close(replacement.lockFd);
  replacement.lockFd = -1;
}

}  // namespace

std::string TemporaryName(const std::string& path, uint64_t seed, int attempt) {
  uint64_t bits = Mix(seed ^ Mix(static_cast<uint64_t>(attempt)));
  std::string suffix;
  for (size_t i = 0; i < kSuffixLength; ++i) {
    suffix += kSuffixLetters[bits % (sizeof kSuffixLetters - 1)];
    bits /= sizeof kSuffixLetters - 1;
  }
  return FolderOf(path) + "." + NameOf(path) + kTemporaryMark + suffix;
}

FileReplacement PlanReplacement(const std::string& path) {
  FileReplacement target{path, "", false, 0, 0, 0, -1};
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target.path = real;
      std::free(real);
    }
  }
  if (stat(target.path.c_str(), &st) == 0) {
    target.exists = true;
    target.mode = st.st_mode;
    target.owner = st.st_uid;
    target.group = st.st_gid;
  }
  return target;
}

int16_t ReplacementRefusal(const FileReplacement& replacement) {
  if (!replacement.exists) return 0;
  struct stat st;
  // Refused as a plain open for writing would refuse it, before anything is created. Only a
  // regular file is replaced: a folder, a FIFO or a device (through a link, /dev/null) is not.
  if (stat(replacement.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return kPathFileAccessError;
  }
  if (access(replacement.path.c_str(), W_OK) != 0) return FailureForErrno(errno, true);
  // Marked read-only: kept even for a user whom the system would let write it.
  if ((replacement.mode & 0222) == 0) return kPermissionDenied;
  return 0;
}

bool OpenReplacement(FileReplacement& replacement, TextFile& file, std::string_view name) {
  RemoveLeftTemporaries(replacement.path);
  const int fd = CreateTemporary(replacement);
  if (fd < 0) {
    RaiseFailure(FailureForErrno(errno, true), name);
    return false;
  }
  // Locked, and the lock kept by a second descriptor until the rename, so that another save of
  // the same file never takes this temporary for one a killed save left.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) replacement.lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  AttachForWriting(file, fd, name);
  if (!replacement.exists) return true;
  // Owner before mode, since a change of owner clears the set-id bits. Root gives the file its
  // owner back; anyone else may at least keep its group.
  if (fchown(fd, replacement.owner, replacement.group) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), replacement.group) != 0) {
    // not the process's to give: the file stays the saver's own
  }
  if (fchmod(fd, replacement.mode & 07777) != 0) {
    RaiseFailure(FailureForErrno(errno, true), name);
    return false;
  }
  return true;
}

int16_t SyncToDisk(TextFile& file) {
  if (const int16_t code = FlushFile(file)) return code;
  return fsync(file.fd) == 0 ? 0 : FailureForErrno(errno, true);
}

int16_t CommitReplacement(FileReplacement& replacement) {
  const int16_t code = rename(replacement.tempPath.c_str(), replacement.path.c_str()) == 0
                           ? 0
                           : FailureForErrno(errno, true);
  ReleaseLock(replacement);
  return code;
}

void DiscardReplacement(FileReplacement& replacement) {
  if (!replacement.tempPath.empty()) unlink(replacement.tempPath.c_str());
  ReleaseLock(replacement);
}
