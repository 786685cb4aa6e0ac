// The fuzzer's entry points for every target: the start in the target's own folder and mode, and
// one input written to the target's file (when it has one) before the target's reader runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartTarget(fuzz::kTarget.name, fuzz::kTarget.mode);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::TrimErrorLog();
  if (*fuzz::kTarget.inputFile != '\0') fuzz::WriteFile(fuzz::kTarget.inputFile, input);
  fuzz::RunInput(input);
  return 0;
}
