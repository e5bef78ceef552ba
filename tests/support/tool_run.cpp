/*
 * Runs a tool through posix_spawn with its stdout and stderr sent to files in a new temporary
 * folder, waits for it, reads both files into a ToolRun and removes the folder.
 */
#include "support/tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/machine_fixture.h"

extern char** environ;

namespace zwin_test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ToolRun RunTool(const char* tool, std::vector<std::string> args) {
  // The tool's own path becomes argv[0]; args is taken by value, so the caller's vector is
  // unchanged.
  args.insert(args.begin(), tool);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = MakeTempFolder("zelm-tool-out-");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ToolRun r;
  // code stays -1 when the spawn failed or the child ended by a signal; out and errors are still
  // read, empty when the files were never made.
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = ReadAll(folder + "/out");
  r.errors = ReadAll(folder + "/err");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return r;
}

}  // namespace zwin_test
