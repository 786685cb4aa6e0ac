// The pointer service behind its driver gateway, keys, tone, external programs, the command
// line, the clock texts and the text screen, all over the display back end.
#include "platform/pointer_and_system.h"

#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/failures.h"
#include "platform/letters.h"
#include "platform/text_file.h"

namespace {

// The shape the pointer has until a cursor file is loaded: a white arrow with a black edge,
// its point (the hot spot) at the top left. X black, W white, . picture shows through.
constexpr const char* kDefaultArrow[16] = {
    "X...............", "XX..............", "XWX.............", "XWWX............",
    "XWWWX...........", "XWWWWX..........", "XWWWWWX.........", "XWWWWWWX........",
    "XWWWWWWWX.......", "XWWWWWXXXX......", "XWWXWWX.........", "XWX.XWWX........",
    "XX..XWWX........", "X....XWWX.......", ".....XWWX.......", "......XX........",
};

// Column 0 lands in bit 15. The row "XWX............." gives 0x1FFF as its screen word and 0x4000
// as its cursor word: X sets neither bit, so AND then XOR leaves black, and W sets only the cursor
// bit, which turns the cleared pixel white.
constexpr uint16_t MaskRow(const char* row, bool screen) {
  uint16_t bits = 0;
  for (int column = 0; column < 16; ++column) {
    bool set = screen ? row[column] == '.' : row[column] == 'W';
    if (set) bits |= static_cast<uint16_t>(0x8000u >> column);
  }
  return bits;
}

// Built at compile time, so the pointer global below holds the hidden arrow before any code runs.
constexpr PointerState DefaultPointer() {
  PointerState state{false, 1, 0, 0, {}, {}};
  for (int row = 0; row < 16; ++row) {
    state.screenMask[row] = MaskRow(kDefaultArrow[row], true);
    state.cursorMask[row] = MaskRow(kDefaultArrow[row], false);
  }
  return state;
}

constexpr PointerState kDefaultPointer = DefaultPointer();

// Gives back ax as the driver left it. Only function 0 writes ax, so for the other functions the
// result is just the function number and means nothing.
int16_t CallDriver(int16_t function, int16_t bx = 0, int16_t cx = 0, int16_t dx = 0,
                   const uint16_t* masks = nullptr) {
  MouseRegisters registers{function, bx, cx, dx};
  MouseDriverCall(registers, masks);
  return registers.ax;
}

// Two is the least width, not a limit: 7 gives "07", while a longer number keeps all its digits.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

PointerState pointer = kDefaultPointer;
std::vector<std::string> programArguments;

void MouseDriverCall(MouseRegisters& registers, const uint16_t* masks) {
  switch (registers.ax) {
    case 0: {
      bool present = DisplayPointerPresent();
      // The whole state is replaced, so a shape loaded from a cursor file is lost with each reset
      // and must be loaded again afterwards. The copy also clears present, which is why the answer
      // is stored after it.
      pointer = kDefaultPointer;  // hide level 1, the arrow
      pointer.present = present;
      registers.ax = present ? -1 : 0;
      registers.bx = present ? 2 : 0;  // buttons on the device
      break;
    }
    case 1:
      // The level stops at 0, so surplus shows are not saved up: the next hide takes effect at
      // once. Hides do add up, and after two of them two shows are needed.
      if (pointer.present && pointer.hideLevel > 0) --pointer.hideLevel;
      break;
    case 2:
      // Stopping at the maximum keeps the level from wrapping to a negative number.
      if (pointer.present && pointer.hideLevel < INT16_MAX) ++pointer.hideLevel;
      break;
    case 3: {
      // Polled even without a device: a scripted run goes on advancing through its polls.
      RawPointer raw = DisplayPollPointer();
      if (pointer.present) {
        // Only bit 0 (left) and bit 1 (right) are passed on; MouseStatus tests the same two.
        registers.bx = static_cast<int16_t>(raw.buttons & 3u);
        registers.cx = raw.x;
        registers.dx = raw.y;
      } else {
        registers.bx = 0;
        registers.cx = 0;
        registers.dx = 0;
      }
      break;
    }
    case 9:
      if (pointer.present) {
        pointer.hotX = registers.bx;
        pointer.hotY = registers.cx;
        // Without masks the hot spot moves and the shape stays as it was.
        if (masks != nullptr) {
          std::memcpy(pointer.screenMask, masks, sizeof pointer.screenMask);
          // The offset counts words, not bytes: words 0 to 15 are the screen mask, 16 to 31 the
          // cursor mask.
          std::memcpy(pointer.cursorMask, masks + 16, sizeof pointer.cursorMask);
        }
      }
      break;
    default:
      break;
  }
}

int16_t MouseReset() { return CallDriver(0); }
void MouseShow() { CallDriver(1); }
void MouseHide() { CallDriver(2); }

// Turns the driver's button bits into -1 or 0. Without a device the driver zeroes these registers,
// so the sample reads as no button down at 0, 0.
PointerSample MouseStatus() {
  MouseRegisters registers{3, 0, 0, 0};
  MouseDriverCall(registers);
  PointerSample sample;
  sample.left = (registers.bx & 1) ? -1 : 0;
  sample.right = (registers.bx & 2) ? -1 : 0;
  sample.x = registers.cx;
  sample.y = registers.dx;
  return sample;
}

void MouseSetCursor(int16_t hotX, int16_t hotY, const uint16_t masks[32]) {
  CallDriver(9, hotX, hotY, 0, masks);
}

// Reads 34 numbers in a fixed order: hot spot x and y, 16 screen mask rows, 16 cursor mask rows.
// Call it after MouseReset has found a device, since function 9 is ignored without one and a reset
// brings the arrow back.
void LoadCursorFile(std::string_view name) {
  OpenForReading(inputFile, ResourcePath(name));
  int16_t hotX = 0;
  int16_t hotY = 0;
  int16_t words[32] = {};
  ReadNumberItem(inputFile, hotX);
  ReadNumberItem(inputFile, hotY);
  for (int16_t& word : words) ReadNumberItem(inputFile, word);
  CloseFile(inputFile);
  uint16_t masks[32];
  // The words are read as signed numbers and keep their bit pattern here: -1 becomes 0xFFFF and
  // -32768 becomes 0x8000.
  for (int i = 0; i < 32; ++i) masks[i] = static_cast<uint16_t>(words[i]);
  MouseSetCursor(hotX, hotY, masks);
}

// Returns after one poll when no button is down, which is also the case without a device.
void WaitButtonsReleased() {
  PointerSample sample;
  do {
    sample = MouseStatus();
  } while (sample.left != 0 || sample.right != 0);
}

void WaitForKeyOrClick() {
  PointerSample sample;
  std::string key;
  do {
    sample = MouseStatus();
    // Pointer and keyboard are both polled on each pass. The key that ends the wait is used up, so
    // a later ReadKey does not see it; without a device only a key can end the loop.
    key = ReadKey();
  } while (key.empty() && sample.left == 0 && sample.right == 0);
}

std::string ReadKey() { return DisplayPollKey(); }

void Beep(float frequency, float ticks) { DisplayBeep(frequency, ticks); }

bool RunProgram(std::string_view program, std::string_view argument) {
  if (!DisplayRunProgram(program, argument)) {
    BeginTask();
    RaiseFailure(kFileNotFound, program);
    EndTask("could not run " + std::string(program));
    return false;
  }
  return true;
}

void PrintTextLine(std::string_view text) {
  // Written by length, because a string_view need not end in a NUL.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string CommandLineText() {
  std::string text;
  for (size_t i = 0; i < programArguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += programArguments[i];
  }
  size_t first = text.find_first_not_of(' ');
  // Empty arguments can leave blanks in front: "" and "map" join to " map" and give "MAP". When
  // nothing but blanks is found, the whole text is erased. Blanks at the end stay.
  text.erase(0, first == std::string::npos ? text.size() : first);
  return UpperLetters(text);
}

std::string DateText() {
  ClockReading clock = DisplayClock();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", clock.year);
  return TwoDigits(clock.month) + "-" + TwoDigits(clock.day) + "-" + year;
}

std::string TimeText() {
  ClockReading clock = DisplayClock();
  int hour = clock.hour;
  int minute = clock.minute;
  // Rounding can push the seconds to 60, which the steps below carry on: 10:59:59 with 50
  // hundredths becomes 10:59:60, then 10:60:00, then 11:00:00. Seconds must be carried before
  // minutes for this to work.
  int second = clock.second + (clock.hundredths >= 50 ? 1 : 0);
  // The carry stops at the hour: just before midnight this gives 24:00:00.
  if (second >= 60) {
    second -= 60;
    ++minute;
  }
  if (minute >= 60) {
    minute -= 60;
    ++hour;
  }
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}
