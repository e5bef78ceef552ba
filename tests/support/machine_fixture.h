// A fresh temporary machine root per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zwin_test {

// Host path of a new empty folder under the system's temporary folder.
std::string MakeTempFolder(const char* prefix);

// The bytes of a file of the current machine root; "" when it cannot be opened.
std::string ReadMachineFile(const std::u16string& path);

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of this test's machine root.
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace zwin_test
