// Reading a text file taken in at its open: number items, text items, whole lines and the end
// test. CR LF, LF and a lone CR all end a line.
#include <string>

#include "platform/failures.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Past a line end that starts at position at: CR LF is one line end.
size_t AfterLineEnd(const std::string& data, size_t at) {
  if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') return at + 2;
  return at + 1;
}

// A read needs a file open for reading with bytes left; the failure is raised otherwise.
bool ReadyToRead(TextFile& file) {
  if (!file.open || file.writing) {
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  if (file.position >= file.data.size()) {
    RaiseFailure(kInputPastEndOfFile, file.name);
    return false;
  }
  return true;
}

// The item starting at the file's position: up to a comma or a line end, trailing blanks
// dropped; the comma or the line end is consumed with it.
std::string_view TakeItem(TextFile& file) {
  const std::string& data = file.data;
  size_t start = file.position;
  size_t end = start;
  while (end < data.size() && data[end] != ',' && !IsLineEnd(data[end])) ++end;
  file.position = end < data.size() ? AfterLineEnd(data, end) : end;
  while (end > start && IsBlank(data[end - 1])) --end;
  return std::string_view(data).substr(start, end - start);
}

}  // namespace

bool ReadNumberItem(TextFile& file, int16_t& value) {
  if (file.open && !file.writing) {
    while (file.position < file.data.size() &&
           (IsBlank(file.data[file.position]) || IsLineEnd(file.data[file.position]))) {
      ++file.position;
    }
  }
  if (!ReadyToRead(file)) return false;
  if (!ParseInteger16(TakeItem(file), value)) {
    RaiseFailure(kOverflow, file.name);
    return false;
  }
  return true;
}

bool ReadTextItem(TextFile& file, std::string& text) {
  if (file.open && !file.writing) {
    while (file.position < file.data.size() && IsBlank(file.data[file.position])) ++file.position;
  }
  if (!ReadyToRead(file)) return false;
  text = std::string(TakeItem(file));
  return true;
}

bool ReadLine(TextFile& file, std::string& line) {
  if (!ReadyToRead(file)) return false;
  const std::string& data = file.data;
  const size_t start = file.position;
  size_t end = data.find_first_of("\r\n", start);
  if (end == std::string::npos) end = data.size();
  file.position = end < data.size() ? AfterLineEnd(data, end) : end;
  line.assign(data, start, end - start);
  return true;
}

bool AtEndOfFile(TextFile& file, bool& atEnd) {
  if (!file.open || file.writing) {
    atEnd = true;  // a caller's reading loop stops even if it ignores the failure
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  atEnd = file.position >= file.data.size();
  return true;
}

size_t ReadPosition(const TextFile& file) { return file.open && !file.writing ? file.position : 0; }
