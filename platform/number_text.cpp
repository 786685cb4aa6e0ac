// NumberText: the program's one way of writing a number into a text.
#include "platform/number_text.h"

std::string NumberText(int32_t value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}
