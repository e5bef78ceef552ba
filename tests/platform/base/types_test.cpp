/*
 * Checks two pieces of shared platform state: the last error, which a second thread must not see,
 * and the machine root, which the fixture gives fresh and empty and through which an edited
 * machine profile is stored and read back.
 */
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
  // The thread writes other by reference; joining before the checks ensures it has finished.
  // Starting other at 1 means a thread that never set it fails the check.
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

TEST_F(MachineRootTest, ProfileRoundTripsThroughTheRoot) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  EXPECT_EQ(p.ansiCodePage, 1252u);
  p.ansiCodePage = 932;
  p.userName = u"\u5c71\u7530";
  // 16 below the 32-bit limit, so a value stored any narrower would not read back equal.
  p.tickCount = 0xFFFFFFF0u;
  p.userProfileDir.clear();
  zwin::SetMachineProfile(p);
  zwin::MachineProfile q = zwin::GetMachineProfile();
  EXPECT_EQ(q.ansiCodePage, 932u);
  EXPECT_EQ(q.userName, p.userName);
  EXPECT_EQ(q.tickCount, p.tickCount);
  EXPECT_TRUE(q.userProfileDir.empty());
  EXPECT_FALSE(q.wallClock.has_value());
}
