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
// renamed over the old file only once it is whole on the disk. Where the file system has unnamed
// files the temporary file gets its name only then, so a replacement killed before leaves
// nothing behind.
struct FileReplacement {
  std::string path;       // the file replaced or created; a link at a map's name is followed, a
                          // link at one of the program's own files is replaced as it stands
  std::string tempPath;   // the temporary file's name, once it has one
  bool exists;            // path names an existing file
  uint32_t mode;          // its permission bits, carried over to the new file
  uint32_t owner, group;  // its owner and group, carried over where the process may
  int lockFd;             // holds the temporary file's lock until the rename; -1 when none
  bool unnamed;           // the temporary file is unnamed until the commit
};

// Where a replacement of the file at path goes and what it must keep.
FileReplacement PlanReplacement(const std::string& path);
// The failure that refuses the replacement before anything is created (anything but a regular
// file, a file the process may not write, a file marked read-only); 0 when there is none.
int16_t ReplacementRefusal(const FileReplacement& replacement);
// Creates the temporary file, locked, with the old file's owner and mode: unnamed, or under a new
// name that cannot be guessed, never opened through a link (what killed replacements of a file
// of the current folder left is removed first). 0 or the failure; fd is the file's descriptor,
// -1 when none was created (it may be open after a failure: a mode that could not be kept).
int16_t CreateReplacement(FileReplacement& replacement, int& fd);
// CreateReplacement with the file opened for writing, reported under name. False when a failure
// was raised; file may then still be open.
bool OpenReplacement(FileReplacement& replacement, TextFile& file, std::string_view name);
// Writes out and makes durable what was written to file before the rename; 0 or the failure.
int16_t SyncToDisk(TextFile& file);
// Names an unnamed temporary file, then renames the temporary file over the old one; 0 or the
// failure code.
int16_t CommitReplacement(FileReplacement& replacement);
// Removes the temporary file of a replacement that failed.
void DiscardReplacement(FileReplacement& replacement);

// How many names a replacement tries for its temporary file before it gives up (75).
inline constexpr int kTemporaryAttempts = 100;
// Tests only: when not 0, the temporary names are drawn from this seed rather than from the
// system's random source, so that a test knows them in advance.
extern uint64_t temporaryNameSeed;
// Tests only: false makes every replacement use a named temporary file, as on a file system
// without unnamed files.
extern bool unnamedTemporaries;
// The name that attempt (0 .. kTemporaryAttempts - 1) of a replacement of path tries under seed:
// "." + the file's name + ".tmp-" + five letters or digits and a sixth that checks them, in the
// file's folder. Only names of this form are ever removed as left by a killed replacement.
std::string TemporaryName(const std::string& path, uint64_t seed, int attempt);

// The listing of the current folder's map files, line by line, as the listing command prints
// it: five header lines, one line per file, two summary lines.
std::vector<std::string> DirectoryListing();
// Leaves the listing in the listing file, replacing it whole (readers never see a part), and
// not at all when it already holds these bytes; false when it cannot be replaced (a read-only
// folder, something other than a regular file at the name, a link of another user's in a
// sticky folder). A failed write of the contents is raised.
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
