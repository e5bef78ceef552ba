// zelmpjl: an exclusion handle on an installed printer from a shell, through
// zelmexc.dll loaded from the printer's driver folder as an application
// loads it.
#pragma once

#include <string>

struct ZjOptions {
  std::string root;
  std::string printer = "ZELM Sample";
  std::string baseFile;  // empty: the sample's command base
  std::string valuesOf;  // --values NAME
  bool enabledOnly = false;
  std::string line;  // the command line to apply, without CR LF
  bool help = false;
};

// 0 parsed, 2 a usage error (*problem says which).
int ZjParseArgs(int argc, const char* const* argv, ZjOptions* options, std::string* problem);
std::string ZjUsageText();
// Runs the tool: 0 done, 1 a step or export failed (*error names it).
int ZjRun(const ZjOptions& options, std::string* out, std::string* error);
// The command lines of a text, one per output line, without CR LF.
std::string ZjLines(const char* text, int length);
