// zelmdlg as a person runs it: each failure says what went wrong in words.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct ToolRun {
  int exit = -1;
  std::string text;  // stdout and stderr
};

// The shell splits args and folds standard error into the captured text through 2>&1. Output is
// read in 512-byte pieces until end of file. exit stays -1 unless the shell ended normally.
ToolRun RunTool(const std::string& args) {
  ToolRun r;
  FILE* p = popen((std::string(ZELMDLG_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[512];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.text.append(buffer, n);
  int status = pclose(p);
  if (WIFEXITED(status)) r.exit = WEXITSTATUS(status);
  return r;
}

TEST(ZelmDlgTool, MessagesAndExitCodes) {
  // mkdtemp fills the XXXXXX in place, so pattern becomes the new folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "zelmdlg-cli-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Ends with a space so the module path and dialog id can follow; the output picture goes into
  // the same folder.
  const std::string root = "--root " + pattern + " -o " + pattern + "/d.png ";
  struct Case {
    const char* what;
    std::string args;
    int exit;
    const char* says;  // a part of the message
  } cases[] = {
      {"no arguments", "", 2, "usage: zelmdlg"},
      {"help", "--help", 0, "usage: zelmdlg"},
      {"unknown option", "--colour", 2, "cannot read the argument '--colour'"},
      {"no module file", root + pattern + "/missing.dll 100", 1, "cannot copy"},
      {"no such dialog", root + DIALOGS_MODULE + " 4321", 1, "cannot make dialog 4321: "},
      {"a dialog", root + DIALOGS_MODULE + " 100", 0, "d.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.exit, r.exit) << r.text;
    EXPECT_NE(std::string::npos, r.text.find(c.says)) << r.text;
    // A failure names the error's text, not only its number.
    if (c.exit == 1) {
      EXPECT_EQ(std::string::npos, r.text.find(": error ")) << r.text;
    }
  }
  std::error_code ec;
  // The error_code overload reports a failure instead of throwing, so cleanup cannot end the test.
  std::filesystem::remove_all(pattern, ec);
}

}  // namespace
