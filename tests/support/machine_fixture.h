// A fresh temporary machine root per test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zwin_test {

// Runs `body` in a child process where no file may be written past `bytes`
// (the host's full disk for every file; SIGXFSZ ignored, so a write past it
// fails with EFBIG). The child's exit code: body's answer, or -1 when the
// child did not end by itself.
int ExitCodeUnderFileSizeLimit(long bytes, const std::function<int()>& body);

// Runs body in a forked child whose host refuses one system call (the
// number from <sys/syscall.h>) with errno `err`, as an old kernel or a
// sandbox would; the child's exit code, or -1.
int ExitCodeWithCallRefused(long call, int err, const std::function<int()>& body);

// Host path of a new empty folder under the system's temporary folder.
std::string MakeTempFolder(const char* prefix);

// The bytes of a file of the current machine root; "" when it cannot be opened.
std::string ReadMachineFile(const std::u16string& path);

// Takes the lock of one of the stand-in's own lock files (the named
// objects' guard, a store's lock, the install lock) as another process
// holds it: byte 0 alone, through fd's open file description, waiting for
// it. Let go when fd closes.
bool HoldOwnLock(int fd);

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of this test's machine root.
  const std::string& Root() const { return root_; }

  // Fills this test's root with a copy of a template root that `setup` made
  // once per process under `name`, with the machine root set to it: what
  // `setup` would leave in the root, for one recursive copy. In a process
  // that runs a single test, setup runs on this test's root. False, with
  // setup's message, when setup failed.
  bool CopyTemplateRoot(const std::string& name, bool (*setup)(const std::string& root, std::string* message),
                        std::string* message);

 private:
  std::string root_;
};

}  // namespace zwin_test
