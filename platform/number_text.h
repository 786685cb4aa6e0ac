// NumberText: how every number is written into a text.
#pragma once
#include <cstdint>
#include <string>

// A blank before zero and positive values, a minus before negative ones, then the digits:
// 0 -> " 0", 53 -> " 53", -10 -> "-10".
std::string NumberText(int32_t value);
