// The exclusion exports' contract: buffers, the handle's life, limits and
// the faults they must survive.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "exclusion/exc_live.h"
#include "interface_fixture.h"

namespace {

using exc_interface_test::ExcTest;
using exc_interface_test::kPrinter;
using exc_interface_test::kPunchOn;
using exc_interface_test::kPunchRight;
using exc_interface_test::kSmallBase;

TEST_F(ExcTest, BufferConvention) {
  int size = -5;
  char buffer[8] = "xxxxxxx";
  // Nothing stored yet: size 0, result 0, nothing written.
  EXPECT_EQ(ExcGetCommandBase(handle_, sizeof buffer, buffer, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer[0], 'x');
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  ASSERT_EQ(ExcUpdateCommand(handle_, kPunchOn, &size), 1);
  const int needed = size;
  ASSERT_GT(needed, 1);
  // Negative size, a buffer one byte short and a null buffer: 1, the size,
  // the list kept.
  std::vector<char> space(static_cast<size_t>(needed) + 16, '#');
  EXPECT_EQ(ExcGetCommandChange(handle_, -1, space.data(), &size), 1);
  EXPECT_EQ(ExcGetCommandChange(handle_, needed - 1, space.data(), &size), 1);
  EXPECT_EQ(ExcGetCommandChange(handle_, 1 << 30, nullptr, &size), 1);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(space[0], '#');
  // Then fetched once; the second call reports 0.
  EXPECT_EQ(ExcGetCommandChange(handle_, needed, space.data(), nullptr), 0);
  EXPECT_EQ(space[static_cast<size_t>(needed) - 1], '\0');
  EXPECT_EQ(space[static_cast<size_t>(needed)], '#');
  EXPECT_EQ(ExcGetCommandChange(handle_, needed, space.data(), &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcTest, UpdateLineAndChangeList) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  ASSERT_EQ(ExcUpdateCommand(handle_, kPunchOn, nullptr), 1);
  // A NULL line keeps the list; any line empties it first, even one naming
  // no command, and a malformed one.
  EXPECT_EQ(ExcUpdateCommand(handle_, nullptr, nullptr), 0);
  EXPECT_FALSE(Change().empty());
  ASSERT_EQ(ExcUpdateCommand(handle_, kPunchRight, nullptr), 1);
  EXPECT_EQ(ExcUpdateCommand(handle_, "@PJL SET NOSUCHCOMMAND = 1 \r\n", nullptr), 0);
  EXPECT_TRUE(Change().empty());
  ASSERT_EQ(ExcUpdateCommand(handle_, kPunchOn, nullptr), 1);
  EXPECT_EQ(ExcUpdateCommand(handle_, "@pjl set DUPLEX = OFF \r\n", nullptr), -1);
  EXPECT_TRUE(Change().empty());
}

TEST_F(ExcTest, IniPath) {
  char path[300] = {};
  int size = 0;
  EXPECT_EQ(ExcGetIniFileName(kPrinter, sizeof path, path, &size), 0);
  EXPECT_EQ(size, static_cast<int>(std::strlen(path)) + 1);
  EXPECT_NE(std::strstr(path, "zelmcfg"), nullptr) << path;
  char again[300] = {};
  EXPECT_EQ(ExcGetIniFileName(kPrinter, sizeof again, again, nullptr), 0);
  EXPECT_STREQ(again, path);
  EXPECT_EQ(ExcGetIniFileName(kPrinter, size - 1, again, &size), 1);
  EXPECT_EQ(ExcGetIniFileName(kPrinter, 300, nullptr, &size), 1);
  EXPECT_EQ(ExcGetIniFileName("No Such Printer", sizeof again, again, &size), -1);
  EXPECT_EQ(ExcGetIniFileName(nullptr, sizeof again, again, &size), -1);
}

TEST_F(ExcTest, PrinterNames) {
  EXPECT_EQ(ExcGetExclusive(nullptr), nullptr);
  EXPECT_EQ(ExcGetExclusive("No Such Printer"), nullptr);
  // 260 characters do not fit with the NUL: refused, not cut.
  const std::string longName = std::string(kPrinter) + std::string(260, 'x');
  EXPECT_EQ(ExcGetExclusive(longName.c_str()), nullptr);
  char ini[300];
  EXPECT_EQ(ExcGetIniFileName(longName.c_str(), sizeof ini, ini, nullptr), -1);
}

TEST_F(ExcTest, UnknownHandles) {
  ExclusionHandle* other = ExcGetExclusive(kPrinter);
  ASSERT_NE(other, nullptr);
  ExcFreeExclusive(other);
  ExclusionHandle foreign{};
  int size = 7;
  char buffer[16];
  for (ExclusionHandle* h : {static_cast<ExclusionHandle*>(nullptr), other, &foreign}) {
    EXPECT_EQ(ExcSetCommandBase(h, kSmallBase, &size), -1);
    EXPECT_EQ(ExcUpdateCommand(h, "@PJL SET DUPLEX = ON \r\n", &size), -1);
    EXPECT_EQ(ExcGetCommandBase(h, sizeof buffer, buffer, &size), -1);
    EXPECT_EQ(ExcGetCommandChange(h, sizeof buffer, buffer, &size), -1);
    ExcFreeExclusive(h);  // ignored
  }
}

TEST_F(ExcTest, TextLimit) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  const std::string before = Base();
  // One line padded with blanks past the limit (NUL counted): refused whole.
  std::string huge(kExcTextLimit, ' ');
  std::memcpy(huge.data(), kPunchOn, sizeof kPunchOn - 1);
  int size = 9;
  EXPECT_EQ(ExcSetCommandBase(handle_, huge.c_str(), &size), -1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ExcUpdateCommand(handle_, huge.c_str(), &size), -1);
  EXPECT_EQ(Base(), before);
  // At the limit it is taken.
  huge.resize(kExcTextLimit - 1);
  EXPECT_EQ(ExcUpdateCommand(handle_, huge.c_str(), &size), 1);
}

TEST_F(ExcTest, HandleReusedAndTwoThreads) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  ASSERT_EQ(ExcUpdateCommand(handle_, kPunchOn, nullptr), 1);
  // A second base starts from an empty handle: the pending change is gone.
  const std::string second = std::string(kSmallBase) + "@PJL SET COLLATE = SORT \r\n";
  ASSERT_GE(ExcSetCommandBase(handle_, second.c_str(), nullptr), 0);
  EXPECT_NE(Base().find("COLLATE"), std::string::npos);
  EXPECT_TRUE(Change().empty());

  ExclusionHandle* other = ExcGetExclusive(kPrinter);
  ASSERT_NE(other, nullptr);
  ASSERT_GE(ExcSetCommandBase(other, kSmallBase, nullptr), 0);
  int results[2] = {9, 9};
  auto run = [](ExclusionHandle* h, int* result) {
    for (int i = 0; i < 20; ++i) {
      *result = ExcUpdateCommand(h, i % 2 ? kPunchRight : kPunchOn, nullptr);
      if (*result < 0) return;
    }
  };
  std::thread a(run, handle_, &results[0]);
  std::thread b(run, other, &results[1]);
  a.join();
  b.join();
  EXPECT_GE(results[0], 0);
  EXPECT_GE(results[1], 0);
  ExcFreeExclusive(other);
}

// Calls on one thread, the free on another as soon as the first call runs:
// the free lands inside a call, which keeps the handle to its end; the calls
// after it find the handle gone.
TEST_F(ExcTest, FreeDuringACallWaitsForTheCall) {
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ExclusionHandle* h = ExcGetExclusive(kPrinter);
    ASSERT_NE(h, nullptr);
    ASSERT_GE(ExcSetCommandBase(h, kSmallBase, nullptr), 0);
    std::atomic<int> started{0};
    int last = 9;
    std::thread caller([&] {
      for (int i = 0; i < 5000; ++i) {
        started.store(1);
        last = ExcUpdateCommand(h, i % 2 ? kPunchRight : kPunchOn, nullptr);
        if (last < 0) return;
      }
    });
    std::thread freer([&] {
      while (!started.load()) std::this_thread::yield();
      ExcFreeExclusive(h);
    });
    caller.join();
    freer.join();
    EXPECT_EQ(last, -1);
  }
}

TEST_F(ExcTest, MemoryFailureChangesNothing) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  const std::string base = Base();
  const std::vector<BYTE> present(handle_->present, handle_->present + handle_->itemCount);
  const std::vector<int> values(handle_->values, handle_->values + handle_->itemCount);
  const ULONGLONG punch = Item(120);
  // Every allocation after the first n fails: each n from 0 on either fails
  // with nothing changed or succeeds.
  bool failed = false;
  bool succeeded = false;
  for (unsigned long n = 0; n < 200 && !succeeded; ++n) {
    zwin::test::FailAllocations(n);
    const int result = ExcUpdateCommand(handle_, kPunchOn, nullptr);
    zwin::test::StopFailingAllocations();
    if (result < 0) {
      failed = true;
      SCOPED_TRACE(n);
      EXPECT_EQ(Base(), base);
      EXPECT_EQ(std::vector<BYTE>(handle_->present, handle_->present + handle_->itemCount), present);
      EXPECT_EQ(std::vector<int>(handle_->values, handle_->values + handle_->itemCount), values);
      EXPECT_EQ(Item(120), punch);
    } else {
      succeeded = true;
      EXPECT_EQ(result, 1);
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(succeeded);
}

TEST_F(ExcTest, LostContextAnswersMinusOneUntilABase) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  // A reset whose context cannot be made again.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(ExcSetCommandBase(handle_, kSmallBase, nullptr), -1);
  zwin::test::StopFailingAllocations();
  ASSERT_EQ(handle_->context, nullptr);
  char buffer[16];
  EXPECT_EQ(ExcUpdateCommand(handle_, "@PJL SET DUPLEX = ON \r\n", nullptr), -1);
  EXPECT_EQ(ExcGetCommandBase(handle_, sizeof buffer, buffer, nullptr), -1);
  EXPECT_EQ(ExcGetCommandChange(handle_, sizeof buffer, buffer, nullptr), -1);
  EXPECT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  EXPECT_EQ(ExcUpdateCommand(handle_, kPunchOn, nullptr), 1);
}

}  // namespace
