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
#include <system_error>
#include <thread>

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

// Appends text in a field of width columns: left-aligned and cut to fit, or right-aligned and
// never cut.
void AppendLeft(std::string& line, std::string_view text, size_t width) {
  text = text.substr(0, width);
  line += text;
  line.append(width - text.size(), ' ');
}
void AppendRight(std::string& line, std::string_view text, size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

struct ListedFile {
  std::string name;
  uint64_t key;  // the first 8 bytes of the name in lower case, the first byte highest
  size_t dot;    // where the extension begins
  int64_t size;  // -1: not a regular file (not listed)
};

uint64_t SortKey(std::string_view name) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(LowerLetter(name[i])) : 0u);
  }
  return key;
}

// The listing's order: by the name ignoring letter case, then by the name itself. The key
// settles nearly every comparison of a folder of thousands of maps at once.
bool ListedBefore(const ListedFile* a, const ListedFile* b) {
  if (a->key != b->key) return a->key < b->key;
  const std::string_view x = a->name, y = b->name;
  for (size_t i = 8; i < x.size() && i < y.size(); ++i) {
    const auto p = static_cast<unsigned char>(LowerLetter(x[i]));
    const auto q = static_cast<unsigned char>(LowerLetter(y[i]));
    if (p != q) return p < q;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

// A part of the files whose sizes are looked up by one thread.
struct SizeLookup {
  int folder;
  ListedFile* files;
  size_t count;
};

void LookUpSizesOf(SizeLookup part) {
  for (size_t i = 0; i < part.count; ++i) {
    ListedFile& file = part.files[i];
    struct stat info;
    // Links are followed, as the listing command follows them.
    const bool regular =
        fstatat(part.folder, file.name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
    file.size = regular ? static_cast<int64_t>(info.st_size) : -1;
  }
}

// The size of every file. In a folder of thousands of maps these lookups are most of the
// start-up, and they take no less one by one, so a large folder is shared among a few threads.
void LookUpSizes(int folder, std::vector<ListedFile>& files) {
  constexpr size_t kFilesPerThread = 1024;
  constexpr size_t kMostThreads = 8;
  const size_t threads = std::min(kMostThreads, files.size() / kFilesPerThread + 1);
  const size_t step = (files.size() + threads - 1) / threads;
  std::vector<std::thread> helpers;
  for (size_t begin = step; begin < files.size(); begin += step) {
    const SizeLookup part{folder, files.data() + begin, std::min(step, files.size() - begin)};
    try {
      helpers.emplace_back(LookUpSizesOf, part);
    } catch (const std::system_error&) {
      LookUpSizesOf(part);  // no thread to be had: the lookups are done here
    }
  }
  LookUpSizesOf({folder, files.data(), std::min(step, files.size())});
  for (std::thread& helper : helpers) helper.join();
}

// The regular files of the current folder whose extension is M3D in any case (files), and the
// same in the listing's order. A folder that cannot be read lists no files, as the listing
// command would.
std::vector<const ListedFile*> ListedMapFiles(std::vector<ListedFile>& files) {
  std::vector<const ListedFile*> order;
  DIR* dir = opendir(".");
  if (dir == nullptr) return order;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type == DT_DIR) continue;
    const std::string_view name = entry->d_name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;  // no base name to list
    if (!EqualIgnoringCase(name.substr(dot + 1), "m3d")) continue;
    // A name with a line break or other control character would break the line structure.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
      continue;
    }
    files.push_back({std::string(name), SortKey(name), dot, -1});
  }
  LookUpSizes(dirfd(dir), files);
  closedir(dir);
  for (const ListedFile& file : files) {
    if (file.size >= 0) order.push_back(&file);
  }
  // Sorted by reference, which moves far less than the records would.
  std::sort(order.begin(), order.end(), ListedBefore);
  return order;
}

// Whether the regular file at path (never reached through a link when it is one of the
// program's own) holds exactly bytes.
bool HoldsExactly(const char* path, const std::string& bytes) {
  bool notRegular = false;
  const int fd = OpenRegular(path, O_RDONLY, 0, notRegular);
  if (fd < 0) return false;
  std::string held(bytes.size() + 1, '\0');
  size_t got = 0;
  while (got < held.size()) {
    const ssize_t n = read(fd, held.data() + got, held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return got == bytes.size() && held.compare(0, got, bytes) == 0;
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
  // Only plain names are matched in the current folder; a path is used as it stands, and so is
  // the name of one of the program's own files (another spelling is some other file).
  if (wanted.empty() || wanted.find('/') != std::string::npos || IsOwnFileName(wanted) ||
      lstat(wanted.c_str(), &st) == 0) {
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
  std::vector<ListedFile> found;
  const std::vector<const ListedFile*> files = ListedMapFiles(found);
  // Five header lines, one line per file with the base name in its first 8 columns, then two
  // summary lines that begin with eight blanks.
  std::vector<std::string> lines;
  lines.push_back("");
  lines.push_back(" Volume in drive has no label");
  lines.push_back(" Volume Serial Number is 0000-0000");
  lines.push_back(" Directory of " + CurrentFolderText());
  lines.push_back("");
  uintmax_t total = 0;
  for (const ListedFile* file : files) {
    total += static_cast<uintmax_t>(file->size);
    const std::string_view name = file->name;
    std::string line;
    line.reserve(8 + 1 + 3 + 10);
    AppendLeft(line, name.substr(0, file->dot), 8);
    line += ' ';
    AppendLeft(line, name.substr(file->dot + 1), 3);
    AppendRight(line, std::to_string(file->size), 10);
    lines.push_back(std::move(line));
  }
  std::string summary;
  AppendRight(summary, std::to_string(files.size()), 9);
  summary += " file(s)";
  AppendRight(summary, std::to_string(total), 15);
  lines.push_back(summary + " bytes");
  lines.push_back("        0 dir(s)");
  return lines;
}

bool WriteDirectoryListing(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  if (HoldsExactly(kListingFile, bytes)) return true;
  // A folder where the listing cannot be replaced is not the program's failure: the caller has
  // the entries from the listing itself.
  FileReplacement listing = PlanReplacement(kListingFile);
  int fd = -1;
  if (ReplacementRefusal(listing) != 0 || CreateReplacement(listing, fd) != 0) {
    if (fd >= 0) close(fd);
    DiscardReplacement(listing);
    return false;
  }
  TextFile file{};
  AttachForWriting(file, fd, kListingFile);
  bool written = true;
  for (const std::string& line : lines) written = WriteLine(file, line) && written;
  written = CloseFile(file) && written;
  if (!written || CommitReplacement(listing) != 0) {
    DiscardReplacement(listing);
    return false;
  }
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

void WriteToStandardError(std::string_view bytes) { WriteAllBytes(STDERR_FILENO, bytes); }
