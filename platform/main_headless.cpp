// STUB
#include "shell/startup_and_main_loop.h"
// Starts the program at once, without reading arguments or options.
int main() { ProgramEntry(); }
