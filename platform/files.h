// The file system beyond sequential text files: the program's folder, names matched ignoring
// letter case, the safe replacement of a file, the listing of a folder's map files and the
// record-at-once appends of the error log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

// The folder holding the running executable; "." when it cannot be told.
std::string ExecutableFolder();

// The file to open for a name: the name itself when it is empty, holds a '/' or names anything
// that exists; else an existing file of the current folder whose name equals it ignoring letter
// case (of several spellings the smallest in byte order); else the name itself.
std::string LookUpIgnoringCase(std::string_view name);

// A file replaced safely: the new contents go to a temporary file in the same folder, which is
// renamed over the old file only once it is whole on the disk.
struct FileReplacement {
  std::string path;       // the file replaced or created; a link at the name is followed
  std::string tempPath;   // where the new contents are written first, once it is created
  bool exists;            // path names an existing file
  uint32_t mode;          // its permission bits, carried over to the new file
  uint32_t owner, group;  // its owner and group, carried over where the process may
  int lockFd;             // holds the temporary file's lock until the rename; -1 when none
};

// Where a replacement of the file at path goes and what it must keep.
FileReplacement PlanReplacement(const std::string& path);
// The failure that refuses the replacement before anything is created (anything but a regular
// file, a file the process may not write, a file marked read-only); 0 when there is none.
int16_t ReplacementRefusal(const FileReplacement& replacement);
// Creates the temporary file and opens it for writing, reported under name: a new name that
// cannot be guessed, never opened through a link, with the old file's owner and mode (what killed
// replacements of the same file left is removed first). False when a failure was raised; file
// may then still be open (a mode that could not be kept).
bool OpenReplacement(FileReplacement& replacement, TextFile& file, std::string_view name);
// Writes out and makes durable what was written to file before the rename; 0 or the failure.
int16_t SyncToDisk(TextFile& file);
// Renames the temporary file over the old one; 0 or the failure code.
int16_t CommitReplacement(FileReplacement& replacement);
// Removes the temporary file of a replacement that failed.
void DiscardReplacement(FileReplacement& replacement);

// How many names a replacement tries for its temporary file before it gives up (75).
inline constexpr int kTemporaryAttempts = 100;
// Tests only: when not 0, the temporary names are drawn from this seed rather than from the
// system's random source, so that a test knows them in advance.
extern uint64_t temporaryNameSeed;
// The name that attempt (0 .. kTemporaryAttempts - 1) of a replacement of path tries under seed:
// "." + the file's name + ".tmp-" + six letters or digits, in the file's folder.
std::string TemporaryName(const std::string& path, uint64_t seed, int attempt);

// The listing of the current folder's map files, line by line, as the listing command prints
// it: five header lines, one line per file, two summary lines.
std::vector<std::string> DirectoryListing();
// Writes the listing to the listing file; false when that file cannot be created (a read-only
// folder).
bool WriteDirectoryListing(const std::vector<std::string>& lines);

// Appends record to the regular file at path with one write, by plain calls that never raise a
// failure (the error log's own path). False when it was not all written: a part written is
// then cut off again, so the file holds whole records only.
bool AppendRecord(std::string_view path, std::string_view record);
// Fault injection for tests: the file AppendRecord writes fills up once it holds this many bytes,
// as on a full disk. Negative: no limit.
extern int64_t logFullAfterBytes;
// Writes the bytes to standard error, as the last resort of the error log.
void WriteToStandardError(std::string_view bytes);
