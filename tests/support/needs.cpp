#include "support/needs.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zwin_test {

bool EveryCheckRequired() {
  const char* value = std::getenv("ZELM_TEST_REQUIRE_ALL");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool KernelAtLeast(int major, int minor) {
  utsname u;
  int have = 0, haveMinor = 0;
  if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &have, &haveMinor) != 2) return false;
  return have > major || (have == major && haveMinor >= minor);
}

}  // namespace zwin_test
