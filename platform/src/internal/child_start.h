// What a process started by CreateProcessW gets from its parent: the host
// environment variables ZWIN_CHILD_* that CreateProcessW sets, read once.
#pragma once

#include <string>
#include <vector>

#include "zwin/types.h"

namespace zwin_internal {

struct ChildStart {
  bool present = false;  // started by CreateProcessW
  std::u16string image;  // the program's Windows path
  std::u16string commandLine;
  std::u16string currentDir;
  std::u16string desktop;
  std::u16string title;
  std::vector<std::u16string> environment;  // "name=value"
  DWORD numbers[8] = {};  // dwX ... dwFlags, in the record's order
  WORD showWindow = 0;
};

const ChildStart& ChildStartRecord();

// The process's environment table as "name=value" entries (env.cpp).
std::vector<std::u16string> EnvironmentEntries();

}  // namespace zwin_internal
