// The one-shot hand-over of batch-install values: once, only what was read,
// and printer-data copies deleted only after the plug-in and the marker
// both took them.
#include <string>
#include <vector>

#include "printer_fixture.h"
#include "services/path_ini.h"
#include "settings/setup_services.h"
#include "settings/batch_handover.h"
#include "settings/context.h"

namespace {

using ctx_test::PrinterTest;

// Fake records every call made through the ops table and returns the results each case programs.
// realSet and realDelete forward to the real g_batchHandOverOps, so the test can check the actual
// marker and printer data.
struct Fake {
  DWORD readMask = 0;
  DWORD storeResult = 0;
  int userCode = 0;
  int written = 1;
  DWORD deleteResult = ERROR_SUCCESS;
  bool realSet = false;
  bool realDelete = false;
  std::vector<DWORD> loads;
  std::vector<DWORD> stores;
  std::vector<int> sets;
  std::vector<std::u16string> deletes;
} g_fake;

DWORD FakeLoad(SettingsContext*, DWORD mask) {
  g_fake.loads.push_back(mask);
  return g_fake.readMask;
}
DWORD FakeStore(SettingsContext*, DWORD mask) {
  g_fake.stores.push_back(mask);
  return g_fake.storeResult;
}
int FakeUserCode(SettingsContext*) { return g_fake.userCode; }
int FakeSet(const WCHAR* ini, const WCHAR* section, int value) {
  g_fake.sets.push_back(value);
  return g_fake.realSet ? g_batchHandOverOps.setDrvInstSet(ini, section, value) : g_fake.written;
}
DWORD FakeDelete(HANDLE printer, const WCHAR* name) {
  g_fake.deletes.push_back(name);
  return g_fake.realDelete ? g_batchHandOverOps.deleteValue(printer, name) : g_fake.deleteResult;
}
// The entries are positional and follow the member order of BatchHandOverOps: load, store, user
// code, set, delete.
const BatchHandOverOps kFakeOps = {FakeLoad, FakeStore, FakeUserCode, FakeSet, FakeDelete};

class BatchHandOverTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // g_fake is global, so it is reset to keep one test's call records out of the next.
    g_fake = Fake();
  }
  void SetMarker(const char16_t* value) {
    ASSERT_TRUE(IniWriteString(ctx_test::kPrinterName, u"DrvInstSet", value, kIni));
  }
  // The default is 0x7FFF, so an absent key reads as 32767, which counts as no marker.
  int Marker() { return IniReadInt(ctx_test::kPrinterName, u"DrvInstSet", 0x7FFF, kIni); }
  static constexpr const char16_t* kIni = u"C:\\Windows\\System32\\zelm.ini";
};

TEST_F(BatchHandOverTest, RunsOnceAtCreationOfANormalContext) {
  // An installation context (mode 1) leaves the marker alone.
  SetMarker(u"1");
  SettingsContext* install = Create(CTXK_UI, 1);
  ASSERT_NE(nullptr, install);
  EXPECT_EQ(1, Marker());
  SettingsContextDestroy(install, CTX_DESTROY);
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  // Creating a normal context ran the hand-over with the real ops, which cleared the marker to 0.
  EXPECT_EQ(std::u16string(kIni), BatchIniPath(context));
  EXPECT_EQ(0, Marker());
  EXPECT_EQ(0, GetDrvInstSet(kIni, ctx_test::kPrinterName));
  SettingsContextDestroy(context, CTX_DESTROY);
}

TEST_F(BatchHandOverTest, HandsOverWhatWasReadAndDeletesOnlyWhatWasTaken) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  struct Case {
    const char* what;
    DWORD read;
    DWORD storeResult;
    int userCode;
    int written;
    DWORD deleteResult;
    std::vector<DWORD> stores;
    DWORD deleted;
  } cases[] = {
      {"everything read and taken", 0x389E, 0, 1, 1, ERROR_SUCCESS, {0x389E, 0x1}, 0x389F},
      {"two values read", 0x6, 0, 0, 1, ERROR_SUCCESS, {0x6}, 0x6},
      {"bits outside the mask are not handed over", 0x6 | 0x1 | 0x40, 0, 0, 1, ERROR_SUCCESS, {0x6}, 0x6},
      {"the plug-in refused", 0x6, ERROR_MOD_NOT_FOUND, 1, 1, ERROR_SUCCESS, {0x6, 0x1}, 0},
      {"the marker could not be written", 0x6, 0, 1, 0, ERROR_SUCCESS, {0x6, 0x1}, 0},
      {"nothing read", 0, 0, 0, 1, ERROR_SUCCESS, {}, 0},
      {"the deletes fail", 0x6, 0, 0, 1, ERROR_ACCESS_DENIED, {0x6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMarker(u"1");
    g_fake = Fake();
    g_fake.readMask = c.read;
    g_fake.storeResult = c.storeResult;
    g_fake.userCode = c.userCode;
    g_fake.written = c.written;
    g_fake.deleteResult = c.deleteResult;
    // The return value is the mask of printer-data values actually deleted.
    EXPECT_EQ(c.deleted, BatchHandOverRun(context, nullptr, &kFakeOps));
    // The load is asked exactly once, with the job-field mask.
    EXPECT_EQ(std::vector<DWORD>{kBatchJobFieldMask}, g_fake.loads);
    EXPECT_EQ(c.stores, g_fake.stores);
    // The marker is set to 0 once in every case, even when nothing was read.
    EXPECT_EQ(std::vector<int>{0}, g_fake.sets);
    DWORD handedOver = (c.read & kBatchJobFieldMask) | (c.userCode ? kBatchUserCodeMask : 0);
    // Deletes are tried only when the marker was written and the store succeeded, one for each
    // handed-over bit. For 0x47 without a user code that is two, and they are still tried in the
    // case where they all fail.
    size_t expectedDeletes = c.written && c.storeResult == 0 ? static_cast<size_t>(__builtin_popcount(handedOver)) : 0;
    EXPECT_EQ(expectedDeletes, g_fake.deletes.size());
  }
  // Without the marker nothing is read, handed over or deleted.
  for (const char16_t* marker : {u"0", u"32767"}) {
    SetMarker(marker);
    g_fake = Fake();
    g_fake.readMask = 0x389E;
    EXPECT_EQ(0u, BatchHandOverRun(context, nullptr, &kFakeOps));
    EXPECT_TRUE(g_fake.loads.empty() && g_fake.stores.empty() && g_fake.sets.empty() && g_fake.deletes.empty());
  }
  SettingsContextDestroy(context, CTX_DESTROY);
}

TEST_F(BatchHandOverTest, DeletesThePrinterDataValuesHandedOver) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  const char16_t* names[] = {u"zdmOwnerName", u"zdmJOBPassword", u"wdmAuthenticationPassword", u"zdmUserCode"};
  for (const char16_t* name : names) SetPrinterData(name, REG_BINARY, ctx_test::WideBytes(u"secret", true));
  // Each handed-over bit maps to one printer-data value name, and bit 0x100 has no name.
  EXPECT_EQ(std::u16string(u"zdmJOBPassword"), BatchHandOverValueName(0x4));
  EXPECT_EQ(std::u16string(u"wdmAuthenticationPassword"), BatchHandOverValueName(0x1000));
  EXPECT_EQ(nullptr, BatchHandOverValueName(0x100));

  SetMarker(u"1");
  g_fake.readMask = 0x2 | 0x1000;  // owner name, authentication password
  g_fake.realSet = true;
  g_fake.realDelete = true;
  // 0x1002 shows both read values were deleted. The user code is not handed over because userCode
  // is 0.
  EXPECT_EQ(0x1002u, BatchHandOverRun(context, nullptr, &kFakeOps));
  EXPECT_EQ(0, Marker());
  BYTE buffer[64];
  DWORD type = 0, needed = 0;
  auto present = [&](const char16_t* name) {
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, buffer, sizeof(buffer), &needed) ==
           ERROR_SUCCESS;
  };
  EXPECT_FALSE(present(u"zdmOwnerName"));
  EXPECT_FALSE(present(u"wdmAuthenticationPassword"));
  EXPECT_TRUE(present(u"zdmJOBPassword"));  // not read, not handed over
  EXPECT_TRUE(present(u"zdmUserCode"));
  SettingsContextDestroy(context, CTX_DESTROY);
}

}  // namespace
