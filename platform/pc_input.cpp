// PC key codes and the button latch.
#include "platform/pc_input.h"

// Builds key texts from scan codes and joins button events to polls: events fill the latch, and a
// pointer poll reads and clears it.
std::string ScanKey(int scan) { return std::string(1, '\0') + char(scan); }

void TakeButtonEvent(ButtonLatch& buttons, uint32_t bit, bool down, bool keepInput, int64_t now) {
  if (!down) {
    buttons.down &= ~bit;
    return;
  }
  buttons.down |= bit;
  if (keepInput && bit) {
    buttons.latched |= bit;
    buttons.pressedAt[bit - 1] = now;
  }
}

uint16_t TakeButtons(ButtonLatch& buttons, int64_t now) {
  uint32_t held = 0;
  for (uint32_t b = 0; b < 2; ++b) {
    // A tap shorter than the poll interval is still reported once, through the latched bit.
    if ((buttons.latched >> b & 1u) || now - buttons.pressedAt[b] < kShortestClickNanos) {
      held |= 1u << b;
    }
  }
  buttons.latched = 0;
  return uint16_t((buttons.down | held) & 3u);
}

void ForgetPresses(ButtonLatch& buttons) {
  buttons.latched = 0;
  buttons.pressedAt[0] = buttons.pressedAt[1] = kLongAgo;
}
