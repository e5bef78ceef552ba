// Device data flags: the sheet-opening decision, the cache's presence tests
// and the one-time default trays.
#include <string>

#include "device_fixture.h"
#include "services/path_ini.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "setup/device_flags.h"
#include "store/device_cache.h"
#include "zwin/spooler.h"

namespace {

using device_test::DeviceTest;

// Each test starts with a context of the bidi printer that has the recording module rows, plus the
// path of that context's device cache ini, where Cache writes into the section named after the
// printer.
class DeviceFlags : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    context_ = Bidi();
    ASSERT_NE(context_, nullptr);
    // The assertion stops the test when no cache path can be built for the context, so Cache never
    // writes to an unchecked path.
    ASSERT_TRUE(DeviceCachePath(cache_, context_.get()));
  }
  // A null value deletes the key, which is how the case table below says there is no cached flag.
  void Cache(const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(device_test::kBidiPrinter, key, value, cache_);
  }
  // Widens the ASCII name one char at a time and stores the DWORD as four bytes of binary printer
  // data on the bidi printer.
  void PrinterFlag(const char* name, DWORD value) {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    ASSERT_TRUE(PrinterDataSetBinary(bidi_, &value, sizeof(value), wide.c_str()));
  }
  // True once any recorded module event is the device query, meaning the module was consulted
  // during the call.
  bool Asked() const {
    for (UINT e : record_.events)
      if (e == kModuleEventDeviceQuery) return true;
    return false;
  }
  paths_test::ContextPtr context_;
  WCHAR cache_[260] = {};
};

// Only BidiFlag marks the cache as present, not BidiFunc alone; LoadCachedBidiFunc copies the
// cached 5 into the context, and removing the section clears presence again.
TEST_F(DeviceFlags, CachePresenceTests) {
  EXPECT_FALSE(HasCachedBidiFlag(context_.get()));
  Cache(u"BidiFunc", u"5");
  EXPECT_FALSE(HasCachedBidiFlag(context_.get()));
  Cache(u"BidiFlag", u"0");
  EXPECT_TRUE(HasCachedBidiFlag(context_.get()));
  EXPECT_FALSE(IsCachedBidiFlagSet(context_.get()));
  EXPECT_TRUE(WriteCachedBidiFlag(context_.get(), 1));
  EXPECT_TRUE(IsCachedBidiFlagSet(context_.get()));
  EXPECT_TRUE(LoadCachedBidiFunc(context_.get()));
  EXPECT_EQ(DmGetBidiFunc(context_.get()), 5u);
  EXPECT_TRUE(DrvRemoveCachedDeviceSection(context_.get()));
  EXPECT_FALSE(HasCachedBidiFlag(context_.get()));
}

TEST_F(DeviceFlags, SheetOpeningDecision) {
  struct Case {
    int connection;
    const char16_t* cached;  // null: no cached flag
    DWORD printerFlag;
    bool asked;
    DWORD active;
  } cases[] = {
      {0, nullptr, 0, true, 0}, {0, nullptr, 1, false, 1}, {0, u"0", 1, true, 0}, {0, u"1", 0, false, 1},
      {1, u"1", 0, true, 0},    {1, u"0", 1, false, 1},    {1, nullptr, 1, false, 1},
  };
  // Take the row {0, "0", 1, true, 0}: the cached 0 outweighs printer flag 1, so the module is
  // asked, the call returns 0 and the active flag stays 0.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "connection " << k.connection << " cached " << (k.cached ? "yes" : "no")
                                    << " printer " << k.printerFlag);
    // Reset each round so a set active flag can only come from this call.
    DmSetBidiActiveFlag(context_.get(), 0);
    DmSetConnectionFlag(context_.get(), static_cast<DWORD>(k.connection));
    Cache(u"BidiFlag", k.cached);
    PrinterFlag("BidiFlag", k.printerFlag);
    // Cleared so Asked sees only the events of this call.
    record_.events.clear();
    EXPECT_EQ(DrvBidiCheckOnOpen(context_.get(), nullptr), k.asked ? 0 : 1);
    EXPECT_EQ(Asked(), k.asked);
    EXPECT_EQ(DmGetBidiActiveFlag(context_.get()), k.active);
  }
  // A module that demands a new query (event 65) is obeyed.
  DmSetConnectionFlag(context_.get(), 0);
  Cache(u"BidiFlag", nullptr);
  // The printer flag still holds 1 from the last case, which alone would not ask (second case);
  // answering 1 to event 65 forces the query.
  record_.answerRecheck = 1;
  record_.events.clear();
  DrvBidiCheckOnOpen(context_.get(), nullptr);
  EXPECT_TRUE(Asked());
}

// Items 10276 and 10277 are copied on the first apply: 3 into 125 and 127, 5 into 123.
TEST_F(DeviceFlags, DefaultTraysOnce) {
  ItemSet(context_.get(), 10276, 3);
  ItemSet(context_.get(), 10277, 5);
  PrinterFlag("BidiFlag", 1);
  ASSERT_FALSE(IsBidiExApplied(context_.get()));
  DrvApplyDeviceDefaultTrays(context_.get());
  EXPECT_EQ(ItemGet(context_.get(), 125, nullptr), 3u);
  EXPECT_EQ(ItemGet(context_.get(), 127, nullptr), 3u);
  EXPECT_EQ(ItemGet(context_.get(), 123, nullptr), 5u);
  DrvMarkBidiExApplied(context_.get());
  EXPECT_TRUE(IsBidiExApplied(context_.get()));
  EXPECT_TRUE(IsBidiExFlagSet(bidi_, context_.get()));
  // After the mark, a changed 10276 is no longer copied, so 125 keeps 3.
  ItemSet(context_.get(), 10276, 2);
  DrvApplyDeviceDefaultTrays(context_.get());
  EXPECT_EQ(ItemGet(context_.get(), 125, nullptr), 3u);
}

TEST_F(DeviceFlags, NoRightsMeansApplied) {
  // BidiExFlag clear, no BidiFlag to write back: the user may not write.
  ItemSet(context_.get(), 10276, 3);
  // Without BidiFlag the defaults already count as applied, so nothing is copied.
  EXPECT_TRUE(IsBidiExApplied(context_.get()));
  DrvApplyDeviceDefaultTrays(context_.get());
  EXPECT_NE(ItemGet(context_.get(), 125, nullptr), 3u);
}

TEST_F(DeviceFlags, SwitchesNeedAnAbsoluteIni) {
  EXPECT_TRUE(IsBidiAllowed(context_.get()));
  IniWriteString(GetLanguageSection(context_.get()), u"bIsBIDISupportForZELM", u"2", UserIniPath(context_.get()));
  EXPECT_FALSE(IsBidiAllowed(context_.get()));
  // A relative settings ini path makes the model check report off.
  lstrcpynW(context_->workArea->settingsIniPath, u"relative\\zelmcfg.ini", 260);
  EXPECT_FALSE(IsBidiModelCheckOn(context_.get()));
}

}  // namespace
