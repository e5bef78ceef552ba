// A command-line tool run in a process of its own, for the tools' tests.
#pragma once

#include <string>
#include <vector>

namespace zwin_test {

struct ToolRun {
  int code = -1;  // the exit code; -1 when it did not exit
  std::string out;
  std::string errors;
};

// Runs the program at `tool` with the arguments and the caller's
// environment; what it printed on each stream.
ToolRun RunTool(const char* tool, std::vector<std::string> args);

}  // namespace zwin_test
