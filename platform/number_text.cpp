// Numbers and texts: NumberText, the decimal integer reader.
#include "platform/number_text.h"

// Formats integers with a sign column and parses signed 16-bit decimals digit by digit.
std::string NumberText(int32_t value) {
  // Widened before negating, because -2147483648 has no positive 32-bit counterpart.
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

bool ParseInteger16(std::string_view text, int16_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // 32768 passes here for the sake of "-32768"; without a minus the later check refuses it.
    if (magnitude > 32768) return false;  // stays small however many digits follow
  }
  int32_t result = negative ? -magnitude : magnitude;
  if (result > 32767) return false;
  value = static_cast<int16_t>(result);
  return true;
}
