#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/machine_fixture.h"
#include "zwin/devmode.h"
#include "zwin/errors.h"
#include "zwin/machine.h"

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread t([&] { other = GetLastError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

class MachineRootTest : public zwin_test::MachineTest {};

TEST_F(MachineRootTest, FixtureGivesFreshRoot) {
  EXPECT_EQ(zwin::MachineRoot(), Root());
  EXPECT_TRUE(std::filesystem::is_directory(Root()));
  EXPECT_TRUE(std::filesystem::is_empty(Root()));
}
