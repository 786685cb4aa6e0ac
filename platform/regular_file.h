// Outside files over descriptors: opened so that the open never waits (anything but a regular
// file is refused), and written whole.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string_view>

// Opens path with flags (close-on-exec, no controlling terminal) without waiting on a FIFO or a
// device: non-blocking until fstat shows a regular file, then blocking again. -1 otherwise, with
// errno from the open, or with notRegular set when path names a folder, a FIFO, a device or a
// socket (which are never kept open). The program's own files (fixed_names.h) are never opened
// through a link: a link at their names is reported with notRegular too.
int OpenRegular(const char* path, int flags, mode_t mode, bool& notRegular);

// Writes all of bytes to the descriptor, going on after a short write; 0 or the failure code (61
// when the disk takes nothing more).
int16_t WriteAllBytes(int fd, std::string_view bytes);
