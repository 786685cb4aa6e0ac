// Reading a text file through a window of its bytes: number items, text items, whole lines and
// the end test. CR LF, LF and a lone CR all end a line.
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/failures.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The rest of the file is given up: the reads find its end.
void GiveUpTheRest(TextFile& file) {
  file.passed += file.data.size();
  file.data.clear();
  file.position = 0;
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

// Makes the byte at the position available; false at the end of the file. A read that fails
// raises its failure, and the file then reads as ended there.
bool HasByte(TextFile& file) {
  if (file.position < file.data.size()) return true;
  if (file.fd < 0) return false;
  if (const int16_t code = TakeInMore(file)) {
    GiveUpTheRest(file);
    RaiseFailure(code, file.name);
    return false;
  }
  return file.position < file.data.size();
}

// Past a line end at the position: CR LF is one line end.
void PassLineEnd(TextFile& file) {
  const bool cr = file.data[file.position++] == '\r';
  if (cr && HasByte(file) && file.data[file.position] == '\n') ++file.position;
}

// A read needs a file open for reading with bytes left; the failure is raised otherwise.
bool ReadyToRead(TextFile& file) {
  if (!file.open || file.writing) {
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  if (!HasByte(file)) {
    RaiseFailure(kInputPastEndOfFile, file.name);
    return false;
  }
  return true;
}

// An item or line longer than the program holds: the read fails and the rest of the file is
// not read, so that nothing after it is taken for what the file says.
bool TooLong(TextFile& file) {
  GiveUpTheRest(file);
  RaiseFailure(kOutOfMemory, file.name);
  return false;
}

// The item starting at the position: up to a comma or a line end, trailing blanks dropped; the
// comma or the line end is consumed with it. Blanks are held only once something follows them,
// so an item padded with any number of blanks is read whole.
bool TakeItem(TextFile& file, std::string& item) {
  item.clear();
  std::string blanks;
  while (HasByte(file)) {
    const char c = file.data[file.position];
    if (c == ',') {
      ++file.position;
      break;
    }
    if (IsLineEnd(c)) {
      PassLineEnd(file);
      break;
    }
    ++file.position;
    if (IsBlank(c)) {
      // Blanks beyond the limit are not held: the item is too long only if more follows them.
      if (item.size() + blanks.size() < kItemLimit) blanks += c;
      continue;
    }
    if (item.size() + blanks.size() >= kItemLimit) return TooLong(file);
    item += blanks;
    blanks.clear();
    item += c;
  }
  return true;
}

}  // namespace

int16_t TakeInMore(TextFile& file) {
  // The bytes already passed are dropped, so the window never grows past a chunk and the bytes
  // at the position.
  file.passed += file.position;
  file.data.erase(0, file.position);
  file.position = 0;
  try {
    const size_t held = file.data.size();
    file.data.resize(held + kReadChunk);
    ssize_t got;
    do {
      got = read(file.fd, file.data.data() + held, kReadChunk);
    } while (got < 0 && errno == EINTR);
    const int error = errno;
    file.data.resize(held + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got < 0) return FailureForErrno(error, false);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (file.data.empty()) {
    // The last byte is in: the descriptor is not needed any more.
    close(file.fd);
    file.fd = -1;
  }
  return 0;
}

bool ReadNumberItem(TextFile& file, int16_t& value) {
  if (file.open && !file.writing) {
    while (HasByte(file) &&
           (IsBlank(file.data[file.position]) || IsLineEnd(file.data[file.position]))) {
      ++file.position;
    }
  }
  if (!ReadyToRead(file)) return false;
  std::string item;
  if (!TakeItem(file, item)) return false;
  if (!ParseInteger16(item, value)) {
    RaiseFailure(kOverflow, file.name);
    return false;
  }
  return true;
}

bool ReadTextItem(TextFile& file, std::string& text) {
  if (file.open && !file.writing) {
    while (HasByte(file) && IsBlank(file.data[file.position])) ++file.position;
  }
  if (!ReadyToRead(file)) return false;
  std::string item;
  if (!TakeItem(file, item)) return false;
  text = std::move(item);
  return true;
}

bool ReadLine(TextFile& file, std::string& line) {
  if (!ReadyToRead(file)) return false;
  std::string taken;
  while (HasByte(file)) {
    const size_t start = file.position;
    size_t end = start;
    while (end < file.data.size() && !IsLineEnd(file.data[end])) ++end;
    if (taken.size() + (end - start) > kItemLimit) return TooLong(file);
    taken.append(file.data, start, end - start);
    file.position = end;
    if (end < file.data.size()) {
      PassLineEnd(file);
      break;
    }
  }
  line = std::move(taken);
  return true;
}

bool AtEndOfFile(TextFile& file, bool& atEnd) {
  if (!file.open || file.writing) {
    atEnd = true;  // a caller's reading loop stops even if it ignores the failure
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  atEnd = !HasByte(file);
  return true;
}

size_t ReadPosition(const TextFile& file) {
  return file.open && !file.writing ? file.passed + file.position : 0;
}
