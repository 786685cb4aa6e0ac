// The safe replacement of a file over POSIX calls: a temporary file beside it that keeps the old
// file's owner and mode, unnamed until it is whole where the file system allows it, made durable
// and then renamed over the old file.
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
#include "platform/fixed_names.h"
#include "platform/regular_file.h"

uint64_t temporaryNameSeed = 0;
bool unnamedTemporaries = true;

namespace {

constexpr char kTemporaryMark[] = ".tmp-";
constexpr size_t kSuffixLength = 6;  // five drawn at random, then one that checks them
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kLetterCount = sizeof kSuffixLetters - 1;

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

// The seed of one replacement's temporary names: the tests' fixed one, or a new random one.
uint64_t NameSeed() { return temporaryNameSeed != 0 ? temporaryNameSeed : RandomSeed(); }

// The last letter of a temporary name: a check over the file's name and the letters drawn, so
// that a name a person gave a file of their own is hardly ever taken for one of these.
char CheckLetter(const std::string& base, std::string_view drawn) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : base + '/' + std::string(drawn)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  }
  return kSuffixLetters[Mix(hash) % kLetterCount];
}

// A temporary name of a replacement of the file named base: the mark, five letters or digits
// and their check letter.
bool IsTemporaryOf(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + kTemporaryMark;
  if (entry.size() != prefix.size() + kSuffixLength) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view drawn = std::string_view(entry).substr(prefix.size(), kSuffixLength - 1);
  for (const char c : drawn) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return entry.back() == CheckLetter(base, drawn);
}

// Whether name still names the file open as fd.
bool NamesFile(const char* name, int fd) {
  struct stat named, open;
  return lstat(name, &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// Removes the temporaries that killed replacements of path left, when path is a plain name in
// the current folder (in any other folder, or behind a link, nothing is removed): regular files
// only, never through a link, of the process's own user, and none that a replacement still
// running holds locked.
void RemoveLeftTemporaries(const std::string& path) {
  if (path.find('/') != std::string::npos) return;
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, path)) continue;
    bool notRegular = false;
    const int fd = OpenRegular(entry->d_name, O_RDONLY | O_NOFOLLOW, 0, notRegular);
    if (fd < 0) continue;
    struct stat info;
    // Only while it holds the lock, and only when the name is still the file it locked (a save
    // may have renamed it over its map in the meantime).
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NamesFile(entry->d_name, fd)) {
      unlink(entry->d_name);
    }
    close(fd);
  }
  closedir(dir);
}

// Whether unnamed temporary files can be given a name here: through /proc, or as root.
bool CanNameUnnamedFiles() { return access("/proc/self/fd", F_OK) == 0 || geteuid() == 0; }

// An unnamed temporary file in the file's folder, locked (nothing else can reach it until it is
// named); -1 where the file system or the system has none.
int CreateUnnamed(FileReplacement& replacement) {
#ifdef O_TMPFILE
  if (!unnamedTemporaries || !CanNameUnnamedFiles()) return -1;
  const std::string folder = FolderOf(replacement.path);
  const int fd = openat(AT_FDCWD, folder.empty() ? "." : folder.c_str(),
                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX);
  replacement.lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (replacement.lockFd < 0) {
    close(fd);
    return -1;
  }
  replacement.unnamed = true;
  return fd;
#else
  (void)replacement;  // a system without unnamed files (the web page's)
  return -1;
#endif
}

// A named temporary file, created exclusively under the first free name and locked; -1 with
// errno set (EEXIST when every name was taken). A file that another save's clean-up took between
// its creation and its lock is given up for the next name.
int CreateNamed(FileReplacement& replacement, uint64_t seed) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    replacement.tempPath = TemporaryName(replacement.path, seed, attempt);
    const char* name = replacement.tempPath.c_str();
    const int fd =
        open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    struct stat info;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && info.st_nlink > 0) {
      // Held by a second descriptor until the rename, so that another save's clean-up never
      // takes this file for one a killed save left.
      replacement.lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      return fd;
    }
    if (NamesFile(name, fd)) unlink(name);
    close(fd);
    errno = EEXIST;
  }
  const int error = errno;
  replacement.tempPath.clear();  // nothing of this save's to remove
  errno = error;
  return -1;
}

// Gives the unnamed temporary file a free temporary name; 0 or the failure.
int16_t NameUnnamed(FileReplacement& replacement) {
  const uint64_t seed = NameSeed();
  const std::string self = "/proc/self/fd/" + std::to_string(replacement.lockFd);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string name = TemporaryName(replacement.path, seed, attempt);
    // A link at the name is never followed: linkat fails on any name that is taken.
    int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST) {
      linked = linkat(replacement.lockFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      replacement.tempPath = name;
      return 0;
    }
    if (errno != EEXIST) return FailureForErrno(errno, true);
  }
  return kPathFileAccessError;
}

void ReleaseLock(FileReplacement& replacement) {
  if (replacement.lockFd >= 0) close(replacement.lockFd);
  replacement.lockFd = -1;
}

}  // namespace

std::string TemporaryName(const std::string& path, uint64_t seed, int attempt) {
  uint64_t bits = Mix(seed ^ Mix(static_cast<uint64_t>(attempt)));
  std::string drawn;
  for (size_t i = 0; i + 1 < kSuffixLength; ++i) {
    drawn += kSuffixLetters[bits % kLetterCount];
    bits /= kLetterCount;
  }
  const std::string base = NameOf(path);
  return FolderOf(path) + "." + base + kTemporaryMark + drawn + CheckLetter(base, drawn);
}

FileReplacement PlanReplacement(const std::string& path) {
  FileReplacement target{path, "", false, 0, 0, 0, -1, false};
  struct stat st;
  // A link at one of the program's own files is replaced as it stands, never followed; a link at
  // any other name (a map's) is followed to the file it names.
  const bool own = IsOwnFileName(path);
  if (!own && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target.path = real;
      std::free(real);
    }
  }
  if ((own ? lstat(target.path.c_str(), &st) : stat(target.path.c_str(), &st)) == 0 &&
      !S_ISLNK(st.st_mode)) {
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
  const bool own = IsOwnFileName(replacement.path);
  if ((own ? lstat(replacement.path.c_str(), &st) : stat(replacement.path.c_str(), &st)) == 0 &&
      !S_ISREG(st.st_mode)) {
    return kPathFileAccessError;
  }
  if (access(replacement.path.c_str(), W_OK) != 0) return FailureForErrno(errno, true);
  // Marked read-only: kept even for a user whom the system would let write it.
  if ((replacement.mode & 0222) == 0) return kPermissionDenied;
  return 0;
}

int16_t CreateReplacement(FileReplacement& replacement, int& fd) {
  RemoveLeftTemporaries(replacement.path);
  fd = CreateUnnamed(replacement);
  if (fd < 0) {
    fd = CreateNamed(replacement, NameSeed());
    if (fd < 0) return FailureForErrno(errno, true);
  }
  if (!replacement.exists) return 0;
  // Owner before mode, since a change of owner clears the set-id bits. Root gives the file its
  // owner back; anyone else may at least keep its group.
  if (fchown(fd, replacement.owner, replacement.group) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), replacement.group) != 0) {
    // not the process's to give: the file stays the saver's own
  }
  if (fchmod(fd, replacement.mode & 07777) != 0) return FailureForErrno(errno, true);
  return 0;
}

bool OpenReplacement(FileReplacement& replacement, TextFile& file, std::string_view name) {
  int fd = -1;
  const int16_t code = CreateReplacement(replacement, fd);
  if (fd >= 0) AttachForWriting(file, fd, name);
  if (code != 0) {
    RaiseFailure(code, name);
    return false;
  }
  return true;
}

int16_t SyncToDisk(TextFile& file) {
  if (const int16_t code = FlushFile(file)) return code;
  return fsync(file.fd) == 0 ? 0 : FailureForErrno(errno, true);
}

int16_t CommitReplacement(FileReplacement& replacement) {
  int16_t code = replacement.unnamed && replacement.tempPath.empty() ? NameUnnamed(replacement) : 0;
  if (code == 0 && rename(replacement.tempPath.c_str(), replacement.path.c_str()) != 0) {
    code = FailureForErrno(errno, true);
  }
  if (code == 0) replacement.tempPath.clear();  // renamed: nothing of this save's to remove
  ReleaseLock(replacement);
  return code;
}

void DiscardReplacement(FileReplacement& replacement) {
  if (!replacement.tempPath.empty()) unlink(replacement.tempPath.c_str());
  replacement.tempPath.clear();
  ReleaseLock(replacement);
}
