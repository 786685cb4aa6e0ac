// The file system over POSIX calls: lookups, the map-file listing and the error log's appends
// (the safe replacement is in file_replacement.cpp).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/failures.h"
#include "platform/fixed_names.h"
#include "platform/letters.h"
#include "platform/regular_file.h"

int64_t logFullAfterBytes = -1;

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
  }
  return true;
}

// A field of width columns, the text left-aligned and cut to fit.
std::string LeftColumn(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string RightColumn(std::string_view text, size_t width) {
  return text.size() >= width ? std::string(text)
                              : std::string(width - text.size(), ' ') + std::string(text);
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

struct ListedFile {
  std::string base, extension, sortKey;
  uintmax_t size;
};

// The regular files of the current folder whose extension is M3D in any case, in the listing's
// order. A folder that cannot be read lists no files, as the listing command would.
std::vector<ListedFile> ListedMapFiles() {
  std::vector<ListedFile> files;
  DIR* dir = opendir(".");
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;  // no base name to list
    if (LowerLetters(name.substr(dot + 1)) != "m3d") continue;
    // A name with a line break or other control character would break the line structure.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
      continue;
    }
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({name.substr(0, dot), name.substr(dot + 1), LowerLetters(name),
                     static_cast<uintmax_t>(info.st_size)});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return a.base + "." + a.extension < b.base + "." + b.extension;
  });
  return files;
}

std::string CurrentFolderText() {
  std::string folder;
  if (char* cwd = getcwd(nullptr, 0)) {
    folder = cwd;
    std::free(cwd);
  }
  for (char& c : folder) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return folder;
}

}  // namespace

std::string ExecutableFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string exe(path, size_t(length));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

std::string LookUpIgnoringCase(std::string_view name) {
  const std::string wanted(name);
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

std::vector<std::string> DirectoryListing() {
  const std::vector<ListedFile> files = ListedMapFiles();
  // Five header lines, one line per file with the base name in its first 8 columns, then two
  // summary lines that begin with eight blanks.
  std::vector<std::string> lines;
  lines.push_back("");
  lines.push_back(" Volume in drive has no label");
  lines.push_back(" Volume Serial Number is 0000-0000");
  lines.push_back(" Directory of " + CurrentFolderText());
  lines.push_back("");
  uintmax_t total = 0;
  for (const ListedFile& file : files) {
    total += file.size;
    lines.push_back(LeftColumn(file.base, 8) + " " + LeftColumn(file.extension, 3) +
                    RightColumn(std::to_string(file.size), 10));
  }
  lines.push_back(RightColumn(std::to_string(files.size()), 9) + " file(s)" +
                  RightColumn(std::to_string(total), 15) + " bytes");
  lines.push_back("        0 dir(s)");
  return lines;
}

bool WriteDirectoryListing(const std::vector<std::string>& lines) {
  // A folder where the listing file cannot be created (read-only) is not the program's failure:
  // the caller then takes the entries from the listing itself.
  // So is one where something other than a regular file (a FIFO, say) holds the name.
  bool notRegular = false;
  const int probe = OpenRegular(kListingFile, O_WRONLY | O_CREAT, 0666, notRegular);
  if (probe < 0) return false;
  close(probe);

  TextFile listing{};
  OpenForWriting(listing, kListingFile);
  for (const std::string& line : lines) WriteLine(listing, line);
  CloseFile(listing);
  return true;
}

bool AppendRecord(std::string_view path, std::string_view record) {
  const std::string name(path);
  bool notRegular = false;
  const int fd = OpenRegular(name.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666, notRegular);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  size_t room = record.size();
  if (logFullAfterBytes >= 0) {
    room = static_cast<size_t>(std::clamp<int64_t>(logFullAfterBytes - info.st_size, 0,
                                                   static_cast<int64_t>(record.size())));
  }
  // One write, so that a record is never split around another's; a part that landed (a disk
  // that filled in the middle) is cut off again.
  ssize_t put = 0;
  do {
    put = room > 0 ? ::write(fd, record.data(), room) : 0;
  } while (put < 0 && errno == EINTR);
  const bool whole = put == static_cast<ssize_t>(record.size());
  if (!whole && put > 0 && ftruncate(fd, info.st_size) != 0) {
    // nothing more can be done: the caller sends the record elsewhere
  }
  return (::close(fd) == 0) && whole;
}

void WriteToStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }
