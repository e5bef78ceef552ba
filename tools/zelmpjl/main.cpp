// zelmpjl: drives an exclusion handle of zelmexc.dll from a shell; see
// ZjUsageText. Exit status: 0 done, 1 a step failed, 2 usage.
#include <fcntl.h>

#include <cstdio>
#include <string>

#include "zelmpjl_lib.h"
#include "zwin/kernel.h"

int main(int argc, char** argv) {
  // The libraries' words (why the global mutex waits or fails) on the error
  // stream, when the program was started with one.
  if (::fcntl(2, F_GETFD) >= 0) zwin::SetDebugOutputSink([](const char* text) { std::fputs(text, stderr); });
  ZjOptions options;
  std::string problem;
  if (ZjParseArgs(argc, argv, &options, &problem) != 0) {
    std::fprintf(stderr, "zelmpjl: %s\n%s", problem.c_str(), ZjUsageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(ZjUsageText().c_str(), stdout);
    return 0;
  }
  std::string out;
  std::string error;
  const int status = ZjRun(options, &out, &error);
  std::fputs(out.c_str(), stdout);
  if (status != 0) std::fprintf(stderr, "zelmpjl: %s\n", error.c_str());
  return status;
}
