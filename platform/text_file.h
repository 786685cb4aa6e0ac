// Sequential text files: number items, text items, whole lines, the end-of-file test, CR LF.
// Every operation that fails raises its failure (failures.h) and returns false; the caller then
// goes on with its next step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TextFile {
  bool open;         // false: every read, write and end test fails with 52
  bool writing;      // opened for writing or appending
  int fd;            // writing: the descriptor; reading: the descriptor until its last byte is in
  std::string name;  // as given to the open, for failure reports
  // reading: the bytes taken in and not yet passed; writing: bytes not yet written
  std::string data;
  size_t position;    // reading: the next byte of data
  size_t passed = 0;  // reading: the bytes dropped from the front of data, read before
};

// A file is read through a window of this many bytes at a time, so a file of any length is read
// whole without being held whole.
inline constexpr size_t kReadChunk = 1 << 16;
// An item or a line is held up to this many bytes (a 500-wall map all on one line is under
// 25 KB). A longer one fails with 7 and the rest of the file is not read, so no file, however
// long or endless, makes the program hold more.
inline constexpr size_t kItemLimit = 1 << 16;

// The one input file the program reads through (the main loop closes it every turn). The error
// log writes through a file of its own (AppendRecord in files.h).
extern TextFile inputFile;

// Fault injection for tests: once this many bytes have been written to files in all, every
// further write fails with 61 (the bytes that still fit reach the file). Negative: no limit.
extern int64_t diskFullAfterBytes;
extern int64_t bytesWritten;

// Only regular files are opened: a folder, a FIFO or a device is 75, and the open never waits.
bool OpenForReading(TextFile& file, std::string_view path);    // 53 when missing
bool OpenForWriting(TextFile& file, std::string_view path);    // creates or empties
bool OpenForAppending(TextFile& file, std::string_view path);  // creates when missing
// Makes file a file open for writing over a descriptor already open, reported under name; the
// file owns the descriptor from now on.
void AttachForWriting(TextFile& file, int fd, std::string_view name);

// Blanks and line ends before it are skipped; it ends at a comma or at its line's end, and the
// blanks, the comma or the line end after it go with it. A plain decimal integer with an optional
// sign; one that does not fit 16 bits, or any other text, fails with 6 and leaves value as it was.
bool ReadNumberItem(TextFile& file, int16_t& value);
// The same delimiters; blanks before it are skipped.
bool ReadTextItem(TextFile& file, std::string& text);
// Every byte up to the line end (CR LF, LF or a lone CR), which is consumed.
bool ReadLine(TextFile& file, std::string& line);
// atEnd becomes true when no bytes remain. Fails with 52 on a file that is not open.
bool AtEndOfFile(TextFile& file, bool& atEnd);
// Takes the next chunk of a file open for reading into its window, dropping the bytes already
// passed; at the end of the file its descriptor is closed. 0 or the failure of the read.
int16_t TakeInMore(TextFile& file);
// How many bytes of a file open for reading the reads have taken so far (0 for any other file).
size_t ReadPosition(const TextFile& file);

// The text, then CR LF. The lines are held and written out in large pieces: by the close, by
// FlushFile, or whenever a megabyte has gathered.
bool WriteLine(TextFile& file, std::string_view text);
// Writes out the lines held for file; 0 or the failure code (the lines are dropped then).
int16_t FlushFile(TextFile& file);
// Writes out what is held, then closes; closing a file that is not open does nothing. A failed
// write or close of a written file is a failure (61, 57 ...).
bool CloseFile(TextFile& file);

// Where a resource file (font, icons, cursor) is opened from: the current directory when it is
// there, otherwise the folder of the installed program, otherwise its share/korvane folder.
// Returns the name unchanged when it is nowhere, so the open reports it as missing.
std::string ResourcePath(std::string_view name);
extern std::string programFolder;  // the folder holding the running executable
