// STUB
#include "platform/failures.h"
const char* FailureMessage(int16_t) { return "Unknown error"; }
void RaiseFailure(int16_t, std::string_view) {}
int16_t FailureForErrno(int, bool) { return 57; }
