// Fuzzes the cursor file reader: any bytes as PRECISE.CUR. Whatever shape it sets, writing that
// shape back as 34 plain numbers and loading it again must give the same shape.
#include <cstring>
#include <string>

#include "platform/failures.h"
#include "platform/number_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Rows go out in the order hot spot x, hot spot y, screen mask, cursor mask. Each unsigned row is
// cast to signed 16 bits first, so 0xFFFF is passed on as -1.
std::string ShapeFile(const PointerState& shape) {
  std::string text = NumberText(shape.hotX) + "\r\n" + NumberText(shape.hotY) + "\r\n";
  for (uint16_t row : shape.screenMask) text += NumberText(static_cast<int16_t>(row)) + "\r\n";
  for (uint16_t row : shape.cursorMask) text += NumberText(static_cast<int16_t>(row)) + "\r\n";
  return text;
}

// Compares only what a cursor file sets; other pointer state, such as the hide level, is left out.
bool SameShape(const PointerState& a, const PointerState& b) {
  return a.hotX == b.hotX && a.hotY == b.hotY &&
         std::memcmp(a.screenMask, b.screenMask, sizeof a.screenMask) == 0 &&
         std::memcmp(a.cursorMask, b.cursorMask, sizeof a.cursorMask) == 0;
}

}  // namespace

const fuzz::Target fuzz::kTarget{"cursor_file", 12, "PRECISE.CUR"};

void fuzz::RunInput(std::string_view) {
  const int16_t hideLevel = pointer.hideLevel;
  LoadCursorFile("PRECISE.CUR");
  fuzz::Check(pointer.hideLevel == hideLevel, "loading a cursor changed the hide level");
  fuzz::Check(!inputFile.open, "LoadCursorFile left its file open");
  // A copy, because the second load writes into the same global pointer.
  const PointerState loaded = pointer;

  fuzz::WriteFile("PRECISE.CUR", ShapeFile(loaded));
  // Counted after the first load, since arbitrary bytes may rightly raise failures there; only the
  // rewritten file must add none.
  const int32_t failuresBefore = failureCount;
  LoadCursorFile("PRECISE.CUR");
  fuzz::Check(failureCount == failuresBefore, "a well-formed cursor file raised failures");
  fuzz::Check(SameShape(pointer, loaded), "a cursor shape written back loads differently");
  MouseShow();
  MouseHide();
  fuzz::CheckNothingOffScreen();
}
