// Opening outside files so that the open never waits: anything but a regular file is refused.
#pragma once
#include <sys/types.h>

// Opens path with flags (close-on-exec, no controlling terminal) without waiting on a FIFO or a
// device: non-blocking until fstat shows a regular file, then blocking again. -1 otherwise, with
// errno from the open, or with notRegular set when path names a folder, a FIFO, a device or a
// socket (which are never kept open).
int OpenRegular(const char* path, int flags, mode_t mode, bool& notRegular);
