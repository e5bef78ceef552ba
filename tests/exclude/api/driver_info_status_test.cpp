// Status 50 through the exports on the sample printer: each sub-id at the
// levels around its own, the user code with and without the job-information
// library's value, the punch value names and the texts' terminators.
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "api/status_handlers.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "store/user_stamps_sizes.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace exc_api_test {
namespace {

constexpr char16_t kJcStore[] = u"C:\\Windows\\qltjc64.ini";

class DriverInfoTest : public InstanceTest {
 protected:
  static ZelmDriverInfoRecord Rec(int subId) {
    ZelmDriverInfoRecord r{};
    r.version = 1;
    r.subId = subId;
    return r;
  }
  static void Admin(bool on) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.isAdmin = on;
    zwin::SetMachineProfile(p);
  }
  int Set(ZelmDriverInfoRecord* r) { return ZELMDrvSetStatus(handle_, 50, r, nullptr, 1); }
  int Get(ZelmDriverInfoRecord* r) { return ZELMDrvGetStatus(handle_, 50, r, 1); }
  int Error() { return ZELMDrvGetLastError(handle_); }
  std::string Text(WORD item) {
    WCHAR wide[64] = {};
    ItemGetString(ctx_, ItemFind(ctx_, item), wide, 64);
    std::string out;
    for (const WCHAR* p = wide; *p; ++p) out += static_cast<char>(*p);
    return out;
  }
  static std::u16string JcValue() {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(u"ZELM Sample", u"Value1", u"", value, 64, kJcStore);
    return value;
  }
  std::u16string UserCodeData() {
    WCHAR value[32] = {};
    DWORD type = 0, needed = 0;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"ZELM Sample"), &printer, nullptr)) return u"<no printer>";
    const DWORD read = GetPrinterDataW(printer, const_cast<LPWSTR>(u"JCUserCode"), &type, reinterpret_cast<BYTE*>(value),
                                       sizeof value, &needed);
    ClosePrinter(printer);
    if (read != ERROR_SUCCESS) return u"<none>";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(needed, (std::char_traits<char16_t>::length(value) + 1) * 2);
    return value;
  }

};

TEST_F(DriverInfoTest, VersionsAtEachLevel) {
  for (int level : {9, 10, 12, 13}) {
    SCOPED_TRACE(level);
    SetLevel(level);
    ZelmDriverInfoRecord r = Rec(0);
    memset(r.u.driverVersion, 'x', sizeof r.u.driverVersion);
    memset(r.text, 'x', sizeof r.text);
    if (level == 9) {
      EXPECT_EQ(Get(&r), -1);  // the status starts at level 10
      continue;
    }
    ASSERT_EQ(Get(&r), 300);
    EXPECT_STREQ(r.text, "6.654");
    EXPECT_NE(memchr(r.u.driverVersion, 0, sizeof r.u.driverVersion), nullptr);
    std::string expected;
    for (const WCHAR* p = ctx_->profile->driverVersionText; p && *p; ++p) expected += static_cast<char>(*p);
    EXPECT_EQ(std::string(r.u.driverVersion), expected.substr(0, 31));
  }
}

TEST_F(DriverInfoTest, UnknownSubIdsAndLevelsBelowDoNothing) {
  ZelmDriverInfoRecord r = Rec(5);
  EXPECT_EQ(Set(&r), 0);
  memset(r.text, 'q', sizeof r.text);
  EXPECT_EQ(Get(&r), 300);
  EXPECT_EQ(r.text[0], 'q');
  // 246 below level 13: nothing done, success.
  SetLevel(12);
  Admin(true);
  r = Rec(246);
  strcpy(r.text, "1234");
  EXPECT_EQ(Set(&r), 0);
  EXPECT_EQ(Text(203), "");
  // 256 below level 10 does not exist here: the status itself starts there.
  SetLevel(16);
  for (int subId : {248, 249, 250, 251, 252, 253}) {
    r = Rec(subId);
    EXPECT_EQ(Set(&r), -1) << subId;
    EXPECT_EQ(Error(), 12) << subId;
  }
  r = Rec(247);
  EXPECT_EQ(Get(&r), -1);
  EXPECT_EQ(Error(), 13);
}

TEST_F(DriverInfoTest, UserCode) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("QLTJC64.DLL", (zwin::setup::DriverDirectory() + u"QLTJC64.DLL").c_str()));
  struct Case {
    bool admin;
    const char* text;
    int result, error;
  } const cases[] = {
      {false, "1234", -1, 14},  {true, "12a", -1, 11},       {true, "123456789", -1, 7},
      {true, "", -1, 7},        {true, "1234567a9", -1, 11}, {true, "12345678", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Admin(c.admin);
    ZelmDriverInfoRecord r = Rec(246);
    strcpy(r.text, c.text);
    EXPECT_EQ(Set(&r), c.result);
    if (c.result == -1) {
      EXPECT_EQ(Error(), c.error);
      EXPECT_EQ(Text(203), "");
    }
  }
  // Without the library's value 1 the code is handed to the library.
  EXPECT_EQ(Text(203), "12345678");
  EXPECT_EQ(JcValue(), u"12345678");
  EXPECT_EQ(UserCodeData(), u"<none>");
  // With one, it goes to printer data instead.
  ZelmDriverInfoRecord r = Rec(246);
  strcpy(r.text, "4321");
  EXPECT_EQ(Set(&r), 0);
  EXPECT_EQ(Text(203), "4321");
  EXPECT_EQ(JcValue(), u"12345678");
  EXPECT_EQ(UserCodeData(), u"4321");

  // Get: the button's state and the library's code.
  r = Rec(246);
  memset(r.text, 'z', sizeof r.text);
  ASSERT_EQ(Get(&r), 300);
  EXPECT_EQ(r.u.n.value, 1);
  EXPECT_STREQ(r.text, "12345678");
}

TEST_F(DriverInfoTest, SwitchesHeaderFlagsAndTrackingId) {
  ItemSet(ctx_, 88, 1);
  ItemSet(ctx_, 66, 1);
  struct Case {
    int subId;
    LONG expected;
  } const cases[] = {{249, 0}, {250, 0}, {251, 1}, {252, 0}, {253, 1}};
  for (const Case& c : cases) {
    ZelmDriverInfoRecord r = Rec(c.subId);
    r.u.n.value = -5;
    ASSERT_EQ(Get(&r), 300) << c.subId;
    EXPECT_EQ(r.u.n.value, c.expected) << c.subId;
  }

  // Item 704: the sample offers job binding off and pass-through only.
  struct Flag {
    LONG value;
    int result;
    LONG after;  // item 704 after the set
  } const flags[] = {{1, 0, 1}, {0, 0, 0}, {3, -1, 0}, {2, -1, 0}};
  ZelmDriverInfoRecord r{};
  for (const Flag& f : flags) {
    r = Rec(254);
    r.u.n.value = f.value;
    EXPECT_EQ(Set(&r), f.result) << f.value;
    EXPECT_EQ(static_cast<LONG>(ItemGet(ctx_, 704, nullptr)), f.after) << f.value;
    r.u.n.value = -5;
    ASSERT_EQ(Get(&r), 300);
    EXPECT_EQ(r.u.n.value, f.after) << f.value;
  }
  ItemSet(ctx_, 704, 3);
  r = Rec(254);
  ASSERT_EQ(Get(&r), 300);
  EXPECT_EQ(r.u.n.value, 3);

  // 20 characters are kept; a longer text is cut to them; the answer ends
  // inside the record.
  r = Rec(256);
  memset(r.text, 'T', sizeof r.text);
  EXPECT_EQ(Set(&r), 0);
  EXPECT_EQ(Text(598), std::string(20, 'T'));
  r = Rec(256);
  memset(r.text, 'x', sizeof r.text);
  ASSERT_EQ(Get(&r), 300);
  EXPECT_EQ(std::string(r.text), std::string(20, 'T'));
}

// The sample has no watermark switch: a model with one.
class DriverInfoModelTest : public ModelTest {
 protected:
  std::string Text(WORD item) {
    WCHAR wide[64] = {};
    ItemGetString(ctx_, ItemFind(ctx_, item), wide, 64);
    std::string out;
    for (const WCHAR* p = wide; *p; ++p) out += static_cast<char>(*p);
    return out;
  }
  int Set(LONG id) {
    ZelmDriverInfoRecord r{};
    r.version = 1;
    r.subId = 247;
    r.u.n.value = id;
    return DrvSetStatusDriverInfo(ctx_, 50, &r, nullptr, 1);
  }
};

TEST_F(DriverInfoModelTest, StoredWatermarkIntoTheScratchEntry) {
  UseModel(BooleanItem(60));
  ItemSet(ctx_, 60, 1);
  ItemSetString(ctx_, ItemFind(ctx_, 929), u"SECRET");
  ASSERT_EQ(1, StampSaveByIndex(ctx_, 0));
  ItemSetString(ctx_, ItemFind(ctx_, 929), u"MINE");
  // 256, then ids 1 to the number of stored watermarks.
  const LONG listed = ZELMDrvGetCaps(handle_, 32, nullptr);
  ASSERT_GE(listed, 2);
  const LONG refused[] = {256, listed, 0, -1};
  for (LONG id : refused) EXPECT_EQ(Set(id), -1) << id;
  EXPECT_EQ(Set(1), 1);
  // The instance keeps its own watermark; the scratch entry holds the copy.
  EXPECT_EQ(Text(929), "MINE");
  StampLoadByIndex(ctx_, 256);
  EXPECT_EQ(Text(929), "SECRET");
}

TEST_F(DriverInfoTest, PunchValueNames) {
  ZelmDriverInfoRecord r = Rec(248);
  r.u.n.value = 2;
  EXPECT_EQ(Get(&r), -1);
  EXPECT_EQ(Error(), 7);
  r.u.n.value = 1;
  r.u.n.size = 0;
  EXPECT_EQ(Get(&r), -1);
  EXPECT_EQ(Error(), 7);

  // The sample's punch switch has no command; PUNCHHOLE offers nothing
  // without the punch unit: +28 keeps its value.
  r = Rec(248);
  r.u.n.value = 0;
  r.u.n.size = 0xDEAD;
  ASSERT_EQ(Get(&r), 300);
  EXPECT_EQ(r.u.n.size, 0xDEADu);
  // With the unit, PUNCHHOLE's values.
  ItemSet(ctx_, 10084, 1);
  ItemSet(ctx_, 10072, 1);
  ASSERT_EQ(Get(&r), 300);
  const uint32_t size = r.u.n.size;
  ASSERT_NE(size, 0xDEADu);
  ASSERT_GT(size, 1u);
  // A buffer below 4 GB, exactly that size.
  void* low = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(low, MAP_FAILED);
  char* buffer = static_cast<char*>(low) + 4096 - size;
  memset(low, 'u', 4096);
  r.u.n.value = 1;
  r.u.n.size = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  ASSERT_EQ(Get(&r), 300);
  EXPECT_EQ(buffer[size - 1], 0);
  EXPECT_EQ(buffer[size - 2], 0);
  EXPECT_EQ(static_cast<char*>(low)[4096 - size - 1], 'u');
  EXPECT_EQ(std::string(buffer), "JP2");
  munmap(low, 4096);
}

}  // namespace
}  // namespace exc_api_test
