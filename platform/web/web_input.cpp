// The page's input: pointer events to screen pixels and buttons, DOM keys to PC key codes, with
// the same rules as the window (a tap between two polls still counts as a press).
#include "platform/web/web_input.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics_surface.h"

WebInput webInput{};

namespace {

struct NamedKey {
  std::string_view name;
  int scan;  // 0: the text instead
  const char* text;
};

// Keys without a character of their own. The keypad's keys with NumLock off arrive under these
// names too, so they give the same codes as on a PC (and keypad 5 is "Clear").
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0, "\r"},           {"Backspace", 0, "\b"},
    {"Escape", 0, "\x1b"},        {"Tab", 0, "\t"},
    {"ArrowUp", kScanUp, ""},     {"ArrowDown", kScanDown, ""},
    {"ArrowLeft", kScanLeft, ""}, {"ArrowRight", kScanRight, ""},
    {"Home", kScanHome, ""},      {"End", kScanEnd, ""},
    {"PageUp", kScanPageUp, ""},  {"PageDown", kScanPageDown, ""},
    {"Insert", kScanInsert, ""},  {"Delete", kScanDelete, ""},
    {"Clear", kScanCentre, ""},   {"F11", kScanF11, ""},
    {"F12", kScanF12, ""},
};

}  // namespace

std::string PcKeyFor(std::string_view key, bool ctrl, bool meta) {
  for (const NamedKey& named : kNamedKeys) {
    if (key == named.name) return named.scan ? ScanKey(named.scan) : std::string(named.text);
  }
  if (key.size() == 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    return ScanKey(kScanF1 + (key[1] - '1'));
  }
  if (key == "F10") return ScanKey(kScanF1 + 9);
  // A character typed with Ctrl or the system key is a shortcut of the browser, not text.
  if (key.size() != 1 || ctrl || meta) return "";
  unsigned char c = static_cast<unsigned char>(key[0]);
  return c >= 32 && c < 127 ? std::string(1, char(c)) : "";
}

bool TakeWebEvent(const WebEvent& event, bool keepInput, int64_t now) {
  switch (event.kind) {
    case kWebPointerMove:
    case kWebButtonDown:
    case kWebButtonUp: {
      if (event.width > 0 && event.height > 0 && std::isfinite(event.x) && std::isfinite(event.y)) {
        webInput.fractionX = event.x / event.width;
        webInput.fractionY = event.y / event.height;
        webInput.over = webInput.fractionX >= 0 && webInput.fractionX < 1 &&
                        webInput.fractionY >= 0 && webInput.fractionY < 1;
      }
      uint32_t bit = event.button == 0 ? 1u : event.button == 2 ? 2u : 0u;
      if (event.kind != kWebPointerMove) {
        TakeButtonEvent(webInput.buttons, bit, event.kind == kWebButtonDown, keepInput, now);
      }
      return true;
    }
    case kWebPointerLeave:
      webInput.over = false;
      return true;
    case kWebKeyDown: {
      std::string key = PcKeyFor(event.key, event.ctrl, event.meta);
      if (keepInput && !key.empty() && webInput.keys.size() < kWebKeyQueueLimit) {
        webInput.keys.push_back(std::move(key));
      }
      return true;
    }
    default:
      return false;
  }
}

void WebPointerPixel(int16_t height, int16_t& x, int16_t& y) {
  double px = std::floor(webInput.fractionX * kScreenWidth);
  double py = std::floor(webInput.fractionY * height);
  x = int16_t(std::clamp(px, 0.0, double(kScreenWidth - 1)));
  y = int16_t(std::clamp(py, 0.0, double(height - 1)));
}

uint16_t TakeWebButtons(int64_t now) { return TakeButtons(webInput.buttons, now); }

void ForgetWebPresses() {
  webInput.keys.clear();
  ForgetPresses(webInput.buttons);
}
