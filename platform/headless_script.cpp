// STUB
#include "platform/headless_script.h"
