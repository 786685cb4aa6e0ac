// Writing a text file: lines gather in the file's buffer and go out in large pieces, so that a
// map or a listing is written with one call; the disk-full fault injection for tests.
#include <algorithm>

#include "platform/failures.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

namespace {

// The held lines are written out once they reach this size.
constexpr size_t kWriteChunk = 1 << 20;

}  // namespace

bool WriteLine(TextFile& file, std::string_view text) {
  if (!file.open || !file.writing) {
    RaiseFailure(kBadFileNameOrNumber, file.name);
    return false;
  }
  const size_t size = text.size() + 2;
  size_t room = size;
  if (diskFullAfterBytes >= 0) {
    room = static_cast<size_t>(
        std::clamp<int64_t>(diskFullAfterBytes - bytesWritten, 0, static_cast<int64_t>(size)));
  }
  file.data.append(text);
  file.data.append("\r\n");
  bytesWritten += static_cast<int64_t>(room);
  if (room < size) {
    // The injected disk fills in this line: what came before and the part that fits reach the
    // file, as they would on a disk that is really full.
    file.data.resize(file.data.size() - (size - room));
    const int16_t code = FlushFile(file);
    RaiseFailure(code != 0 ? code : int16_t{kDiskFull}, file.name);
    return false;
  }
  if (file.data.size() >= kWriteChunk) {
    if (const int16_t code = FlushFile(file)) {
      RaiseFailure(code, file.name);
      return false;
    }
  }
  return true;
}

int16_t FlushFile(TextFile& file) {
  if (!file.open || !file.writing) return kBadFileNameOrNumber;
  const int16_t code = WriteAllBytes(file.fd, file.data);
  file.data.clear();
  return code;
}
