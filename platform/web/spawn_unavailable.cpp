// Starting programs for the headless program built with Emscripten for Node, whose C library
// has no posix_spawnp: no program can be started, which the program reports as for a missing one.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const[], char* const[]) {
  return ENOSYS;
}
