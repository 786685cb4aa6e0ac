// Numbers and texts: how every number is written into a text, how a decimal integer is read
// back, and the 16-bit wrap of the program's integer arithmetic.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A blank before zero and positive values, a minus before negative ones, then the digits:
// 0 -> " 0", 53 -> " 53", -10 -> "-10".
std::string NumberText(int32_t value);

// A plain decimal integer with an optional sign, within -32768..32767 and nothing else in the
// text. False (value left as it was) otherwise.
bool ParseInteger16(std::string_view text, int16_t& value);

// The low 16 bits of value as a signed 16-bit integer: the wrap of 16-bit arithmetic.
constexpr int16_t Wrap16(int64_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}
