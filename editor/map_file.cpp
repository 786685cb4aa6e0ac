// The .M3D map file, its writer and reader, and the error handler with its log ERROR.LOG.
#include "editor/map_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "editor/wall_list.h"
#include "platform/failures.h"
#include "platform/graphics_surface.h"
#include "platform/number_text.h"
#include "platform/pointer_and_system.h"
#include "platform/text_file.h"
#include "widgets/tool_window.h"

bool errorHandlerArmed = false;

namespace {

constexpr std::string_view kMapHeader = "3D Map File v1.2";

// Map coordinates are canvas coordinates less (320, 240), formed in 16 bits with wrap.
int16_t Offset16(int16_t value, int delta) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(value) + delta));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return false;
  }
  return true;
}

std::string WallLine(int i) {
  return NumberText(Offset16(walls.x1[i], -320)) + "," + NumberText(Offset16(walls.y1[i], -240)) +
         "," + NumberText(walls.z1[i]) + "," + NumberText(Offset16(walls.x2[i], -320)) + "," +
         NumberText(Offset16(walls.y2[i], -240)) + "," + NumberText(walls.z2[i]);
}

void StoreField(int16_t slot, int k, int16_t v) {
  switch (k) {
    case 1:
      walls.x1[slot] = Offset16(v, 320);
      break;
    case 2:
      walls.y1[slot] = Offset16(v, 240);
      break;
    case 3:
      walls.z1[slot] = v;
      break;
    case 4:
      walls.x2[slot] = Offset16(v, 320);
      break;
    case 5:
      walls.y2[slot] = Offset16(v, 240);
      break;
    default:
      walls.z2[slot] = v;
      break;
  }
}

// Where the save goes and what it must keep: a link is followed, so the file it names is the
// one replaced; an existing file's permission bits carry over to the new one.
struct SaveTarget {
  std::string path;      // the file to replace (or create)
  std::string tempPath;  // written first, in the same folder, then renamed over path
  bool exists;
  mode_t mode;
};

SaveTarget PlanSave(const std::string& resolved) {
  SaveTarget target{resolved, "", false, 0};
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(resolved.c_str(), nullptr)) {
      target.path = real;
      std::free(real);
    }
  }
  if (stat(target.path.c_str(), &st) == 0) {
    target.exists = true;
    target.mode = st.st_mode;
  }
  const size_t slash = target.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  target.tempPath = folder + "." + base + ".tmp-" + std::to_string(getpid());
  return target;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string MapFileName(std::string_view name) {
  return std::string(name.substr(0, name.find('.'))) + ".M3D";
}

std::string ResolveMapPath(std::string_view fileName) {
  const std::string wanted(fileName);
  struct stat st;
  // Only plain names are matched in the current folder; a path is used as it stands.
  if (wanted.empty() || wanted.find('/') != std::string::npos || lstat(wanted.c_str(), &st) == 0) {
    return wanted;
  }
  std::string best;
  if (DIR* dir = opendir(".")) {
    while (const dirent* entry = readdir(dir)) {
      const std::string candidate = entry->d_name;
      if (!EqualIgnoringCase(candidate, wanted)) continue;
      if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // Several spellings may exist; the smallest in byte order is taken so the pick is stable.
      if (best.empty() || candidate < best) best = candidate;
    }
    closedir(dir);
  }
  return best.empty() ? wanted : best;
}

void LoadMap(std::string& name) {
  MouseHide();
  FillBox(0, 0, kScreenWidth, kMode12Height, 7);
  DrawGrid(10, 10);
  name = MapFileName(name);
  errorHandlerArmed = true;
  OpenForReading(inputFile, ResolveMapPath(name));
  std::string header;
  ReadLine(inputFile, header);

  walls.nextWall = 1;
  int k = 1;
  int16_t v = 0;
  bool lastReadFailed = false;
  for (;;) {
    const bool readOk = ReadNumberItem(inputFile, v);
    if (walls.nextWall > kMaxWalls) {
      // No slot is left: a 501st wall is reported once and the rest of the file is not read.
      if (readOk) {
        RaiseFailure(kOutOfMemory, name);
        break;
      }
    } else {
      StoreField(walls.nextWall, k, v);
      if (++k == 7) {
        const int16_t n = walls.nextWall;
        DrawVertexMarker(walls.x1[n], walls.y1[n]);
        DrawVertexMarker(walls.x2[n], walls.y2[n]);
        DrawWallStroke(StrokeOrder::kLoading, walls.x1[n], walls.y1[n], walls.x2[n], walls.y2[n]);
        walls.nextWall = static_cast<int16_t>(n + 1);
        k = 1;
      }
    }
    bool atEnd = false;
    if (!AtEndOfFile(inputFile, atEnd) || atEnd) break;
    // Two failed reads in a row with bytes still left: the file is not readable as numbers from
    // here on, and trying again could go on for ever.
    if (!readOk && lastReadFailed) break;
    lastReadFailed = !readOk;
  }

  toolWindow.visible = -1;
  MouseShow();
  CloseFile(inputFile);
}

bool SaveMap(std::string& name) {
  name = MapFileName(name);
  const SaveTarget target = PlanSave(ResolveMapPath(name));
  bool ok = true;
  TextFile saveFile{};
  struct stat st;
  // Refused as a plain open for writing would refuse it, before anything is created.
  if (target.exists && stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    RaiseFailure(FailureForErrno(EISDIR, true), name);
    ok = false;
  } else if (target.exists && access(target.path.c_str(), W_OK) != 0) {
    RaiseFailure(FailureForErrno(errno, true), name);
    ok = false;
  } else if (target.exists && (target.mode & 0222) == 0) {
    // Marked read-only: kept even for a user whom the system would let write it.
    RaiseFailure(kPermissionDenied, name);
    ok = false;
  } else if (!OpenForWriting(saveFile, target.tempPath)) {
    ok = false;
  } else {
    saveFile.name = name;
    if (target.exists && fchmod(saveFile.fd, target.mode & 07777) != 0) {
      RaiseFailure(FailureForErrno(errno, true), name);
      ok = false;
    }
  }
  // After a failed open these writes fail one by one (52), each with its own record.
  if (!WriteLine(saveFile, kMapHeader)) ok = false;
  const int count = std::min<int>(walls.nextWall - 1, kMaxWalls);
  for (int i = 1; i <= count; ++i) {
    if (!WriteLine(saveFile, WallLine(i))) ok = false;
  }
  if (!saveFile.open) return false;
  if (ok && fsync(saveFile.fd) != 0) {
    RaiseFailure(FailureForErrno(errno, true), name);
    ok = false;
  }
  if (!CloseFile(saveFile)) ok = false;
  if (ok && rename(target.tempPath.c_str(), target.path.c_str()) != 0) {
    RaiseFailure(FailureForErrno(errno, true), name);
    ok = false;
  }
  if (!ok) unlink(target.tempPath.c_str());
  return ok;
}

void LogError(int16_t code) {
  Beep(37, 1);
  const std::string record = "Korvane v1.2\r\nError No. " + NumberText(code) +
                             " Occured.\r\nDate Was : " + DateText() +
                             "\r\nTime Was : " + TimeText() + "\r\n-=-=-=-=-=-=-=-=-=-=-\r\n";
  // Written with plain calls so that a failure here never raises another failure; a log that
  // cannot be written sends its record to standard error instead.
  const int fd = ::open("ERROR.LOG", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  bool written = false;
  if (fd >= 0) {
    logFile.open = true;
    logFile.writing = true;
    logFile.fd = fd;
    logFile.name = "ERROR.LOG";
    written = WriteAll(fd, record);
    written = (::close(fd) == 0) && written;
    logFile.open = false;
    logFile.fd = -1;
  }
  if (!written) WriteAll(STDERR_FILENO, record);
}
