// The print-notification probe against the stand-in library, and the option
// flags.
#include <gtest/gtest.h>

#include <string>

#include "settings/allowed_values_test_hooks.h"
#include "items_fixture.h"
#include "settings/allowed_values.h"
#include "settings/option_flags.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

namespace {

using items_test::ItemsTest;

// The path where tests install a built module for PrintNotificationProbe to load; a test that
// installs nothing leaves the probe with no module there.
constexpr char16_t kLibraryPath[] = u"C:\\Windows\\System32\\zelmpninf.dll";

// The installed module's results are set through the ZELMPNINF_* environment variables. The module
// reports back through the same variables: the printer name it received and whether the value call
// was made.
class Notification : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // SetEnvironmentVariableW with a null value deletes the variable, so no setting from an
    // earlier test can change this test's module results.
    for (const char16_t* name : {u"ZELMPNINF_CAPABILITY_RESULT", u"ZELMPNINF_CAPABILITY_FLAGS",
                                 u"ZELMPNINF_VALUE_RESULT", u"ZELMPNINF_VALUE_FLAGS", u"ZELMPNINF_PRINTER",
                                 u"ZELMPNINF_VALUE_CALLS"})
      SetEnvironmentVariableW(name, nullptr);
    SetName(u"ZELM Notify");
    // Items 530/531 start on, so that a probe that must not touch them shows.
    ItemSet(ctx(), 530, 1);
    ItemSet(ctx(), 531, 1);
    ItemSet(ctx(), 562, 1);
    ItemSet(ctx(), 563, 1);
  }
  // Copies at most kWorkNameChars - 1 characters into the work area's printer name and terminates
  // it, so a long name is cut instead of overrunning the buffer.
  void SetName(const std::u16string& name) {
    std::u16string cut = name.substr(0, kWorkNameChars - 1);
    std::copy(cut.begin(), cut.end(), items_.work()->printerName);
    items_.work()->printerName[cut.size()] = 0;
  }
  static void Env(const char16_t* name, const char16_t* value) { SetEnvironmentVariableW(name, value); }
  // GetEnvironmentVariableW returns the length when the value fits and the needed size when it
  // does not. An unset variable and a value of 1024 or more characters therefore both come back
  // empty.
  static std::u16string EnvText(const char16_t* name) {
    WCHAR buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n < 1024 ? std::u16string(buffer, n) : std::u16string();
  }
  std::u16string Items() {
    std::u16string s;
    // Builds one digit per item in the order 562, 563, 530, 531, so "0011" means 562 and 563 are
    // off and 530 and 531 are on; each value must be 0 to 9.
    for (WORD item : {562, 563, 530, 531}) s += static_cast<char16_t>(u'0' + ItemGet(ctx(), item, nullptr));
    return s;
  }
};

TEST_F(Notification, WithoutTheLibraryNothingIsAvailable) {
  // With no module present, the probe clears 562 and 563 and keeps 530 and 531.
  PrintNotificationProbe(ctx(), 0);
  EXPECT_EQ(Items(), u"0011");
  // A build without the value export counts as missing.
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmpninf_novalue.dll", kLibraryPath));
  Env(u"ZELMPNINF_CAPABILITY_FLAGS", u"3");
  // Turning 562 back on shows whether the second probe clears it again.
  ItemSet(ctx(), 562, 1);
  PrintNotificationProbe(ctx(), 0);
  EXPECT_EQ(Items(), u"0011");
  // The printer-name variable stays unset, so the probe gave up before any call that passes the
  // name.
  EXPECT_EQ(EnvText(u"ZELMPNINF_PRINTER"), u"");  // not even asked
}

TEST_F(Notification, CapabilityAndValues) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmpninf.dll", kLibraryPath));
  // Bit 0 of the capability flags sets 562 and bit 1 sets 563. Bit 1 of the value flags sets 531.
  // For example, the second case has flags 1 and 2, which gives "1001". Mode 1 skips the value
  // call, and any nonzero capability result, 0x80000000 included, counts as failure.
  struct Case {
    const char16_t* capResult;
    const char16_t* capFlags;
    const char16_t* valueResult;
    const char16_t* valueFlags;
    int mode;
    const char16_t* items;  // 562 563 530 531 after the probe (530/531 start at 1)
    int valueCalls;
  } cases[] = {
      {u"0", u"3", u"0", u"0", 0, u"1100", 1},   // both available, both off
      {u"0", u"1", u"0", u"2", 0, u"1001", 1},   // completion available, error on
      {u"0", u"2", u"5", u"0", 0, u"0111", 1},   // the value call fails: 530/531 kept
      {u"0", u"3", u"0", u"0", 1, u"1111", 0},   // availability only
      {u"7", u"3", u"0", u"0", 0, u"0011", 0},   // the capability call fails
      {u"0x80000000", u"3", u"0", u"0", 0, u"0011", 0},
  };
  // Each pass resets the four items to 1 and deletes the call marker, so one case's outcome cannot
  // carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.capResult) == u"0" ? "capability ok" : "capability fails");
    Env(u"ZELMPNINF_CAPABILITY_RESULT", c.capResult);
    Env(u"ZELMPNINF_CAPABILITY_FLAGS", c.capFlags);
    Env(u"ZELMPNINF_VALUE_RESULT", c.valueResult);
    Env(u"ZELMPNINF_VALUE_FLAGS", c.valueFlags);
    Env(u"ZELMPNINF_VALUE_CALLS", nullptr);
    for (WORD item : {530, 531, 562, 563}) ItemSet(ctx(), item, 1);
    PrintNotificationProbe(ctx(), c.mode);
    EXPECT_EQ(Items(), c.items) << "mode " << c.mode;
    EXPECT_EQ(EnvText(u"ZELMPNINF_VALUE_CALLS"), c.valueCalls ? u"1" : u"");
    // The name arrives even when the capability call fails and no value call follows, so it is
    // passed no later than the capability call.
    EXPECT_EQ(EnvText(u"ZELMPNINF_PRINTER"), u"ZELM Notify");
  }
}

TEST_F(Notification, PrinterNameArrivesAsAnsiOfAtMost260Bytes) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmpninf.dll", kLibraryPath));
  SetName(std::u16string(260, u'p'));
  PrintNotificationProbe(ctx(), 1);
  // A 260-character name arrives as 259 characters, which leaves one of the 260 bytes for the
  // terminator.
  EXPECT_EQ(EnvText(u"ZELMPNINF_PRINTER"), std::u16string(259, u'p'));
}

TEST_F(ItemsTest, OptionFlags) {
  EXPECT_EQ(IsGlobalOverrideOn(), 0);
  EXPECT_EQ(IsFeatureBit15On(), 0);
  struct Flag {
    int flag, on;
  } flags[] = {{1, 1}, {2, 0}, {8, 0}, {9, 0}, {0, 0}, {-1, 0}};
  // Only flag 1 is on; zero, negative and other flag numbers all report 0.
  for (const Flag& f : flags) EXPECT_EQ(IsFeatureFlagOn(f.flag), f.on) << f.flag;
  // Only wdmCustomFunc0..31 are read.
  for (WORD item : {1462, 1493}) ItemSet(ctx(), item, 1);
  EXPECT_EQ(GetCustomFuncItem(ctx(), 1461), 0u);
  EXPECT_EQ(GetCustomFuncItem(ctx(), 1462), 1u);
  EXPECT_EQ(GetCustomFuncItem(ctx(), 1493), 1u);
  EXPECT_EQ(GetCustomFuncItem(ctx(), 1494), 0u);
  SetBidiTrayItem(3, 10175, 9, ctx());
  // The value passed third ends up in the item passed second.
  EXPECT_EQ(ItemGet(ctx(), 10175, nullptr), 9u);
}

TEST_F(ItemsTest, SortTypeChoice) {
  // Without finisher SORT and OFF: a choice.
  ItemSet(ctx(), 10084, 0);
  // With 10084 at 0 and the default command table, there is a choice.
  EXPECT_EQ(HasSortTypeChoice(ctx()), 1);
  // FailAllocations(0) makes allocations fail, and the check then reports no choice instead of
  // failing in another way.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(HasSortTypeChoice(ctx()), 0);  // no memory: no choice
  zwin::test::StopFailingAllocations();
  // A single allowed value: a choice unless it is 0.
  for (LONGLONG only : {0, 4}) {
    // A one-row table for command 119 with a single allowed value.
    PjlCommandValue value = {0, only, "ONLY", 0, nullptr, nullptr, 0};
    PjlValueList list = {1, &value};
    PjlCommandDef row = {119, 0, 1, PJLUSE_JOB, PJLKIND_NAMED, "COLLATE", nullptr, &list, nullptr};
    zelm::test::SetPjlCommandTable(&row, 1);
    EXPECT_EQ(HasSortTypeChoice(ctx()), only != 0 ? 1 : 0) << only;
    zelm::test::SetPjlCommandTable(nullptr, 0);
  }
  // No command at all.
  PjlCommandDef other = {120, 0, 1, PJLUSE_JOB, PJLKIND_NAMED, "PUNCH", nullptr, nullptr, nullptr};
  zelm::test::SetPjlCommandTable(&other, 1);
  EXPECT_EQ(HasSortTypeChoice(ctx()), 0);
  zelm::test::SetPjlCommandTable(nullptr, 0);
}

}  // namespace
