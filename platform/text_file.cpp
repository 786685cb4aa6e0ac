// STUB
#include "platform/text_file.h"
TextFile inputFile;
TextFile logFile;
int64_t diskFullAfterBytes = -1;
int64_t bytesWritten = 0;
std::string programFolder;
bool OpenForReading(TextFile&, std::string_view) { return false; }
bool OpenForWriting(TextFile&, std::string_view) { return false; }
bool OpenForAppending(TextFile&, std::string_view) { return false; }
bool ReadNumberItem(TextFile&, int16_t&) { return false; }
bool ReadTextItem(TextFile&, std::string&) { return false; }
bool ReadLine(TextFile&, std::string&) { return false; }
bool AtEndOfFile(TextFile&, bool& atEnd) { atEnd = true; return false; }
bool WriteLine(TextFile&, std::string_view) { return false; }
bool CloseFile(TextFile&) { return true; }
std::string ResourcePath(std::string_view name) { return std::string(name); }
