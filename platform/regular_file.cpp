// Outside files over POSIX descriptors: opened without waiting, regular files only, and written
// whole.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failures.h"
#include "platform/fixed_names.h"

namespace {

// Closes fd keeping errno as the failure that made the open give up.
int GiveUp(int fd, int error) {
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

int16_t WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return FailureForErrno(errno, true);
    if (put == 0) return kDiskFull;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

int OpenRegular(const char* path, int flags, mode_t mode, bool& notRegular) {
  notRegular = false;
  if (IsOwnFileName(path)) flags |= O_NOFOLLOW;
  const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  struct stat info;
  if (fd < 0) {
    // A FIFO with no reader refuses a non-blocking open for writing, a socket refuses any open
    // and a folder one for writing: the kind of file is what is wrong, not the open. So is a
    // link where no link is followed.
    const int error = errno;
    if (error == ELOOP && (flags & O_NOFOLLOW) != 0 && lstat(path, &info) == 0 &&
        S_ISLNK(info.st_mode)) {
      notRegular = true;
    }
    if ((error == ENXIO || error == EISDIR) && stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
      notRegular = true;
    }
    errno = error;
    return -1;
  }
  if (fstat(fd, &info) != 0) return GiveUp(fd, errno);
  if (!S_ISREG(info.st_mode)) {
    notRegular = true;
    return GiveUp(fd, EISDIR);
  }
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return GiveUp(fd, errno);
  return fd;
}
