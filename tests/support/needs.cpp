/*
 * Answers the host questions behind ZELM_TEST_NEEDS: an environment switch, the kernel release,
 * and whether namespaces can be made, the last tried once in a throwaway child.
 */
#include "support/needs.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zwin_test {

bool EveryCheckRequired() {
  const char* value = std::getenv("ZELM_TEST_REQUIRE_ALL");
  // Unset, empty and "0" all leave checks optional; any other value, such as "1" or "yes", makes
  // every check required.
  return value && *value && std::strcmp(value, "0") != 0;
}

bool KernelAtLeast(int major, int minor) {
  utsname u;
  int have = 0, haveMinor = 0;
  // Only the first two numbers count, so "5.15.0-91-generic" reads as 5.15; a release that sscanf
  // cannot read as two numbers answers false.
  if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &have, &haveMinor) != 2) return false;
  return have > major || (have == major && haveMinor >= minor);
}

bool CanMakeNamespaces() {
  // Computed once per process; the unshare and the mounts happen in the child, so the test
  // process's own namespaces stay as they were.
  static const bool can = [] {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      const bool made = ::unshare(CLONE_NEWNS | CLONE_NEWPID) == 0 &&
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
      ::_exit(made ? 0 : 1);
    }
    int status = 0;
    // A wait cut short by a signal is retried; any other wait failure answers false.
    while (::waitpid(child, &status, 0) < 0)
      if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return can;
}

}  // namespace zwin_test
