// Device-mode requests where a fault would pass the plain kind tests: the
// custom size of a merged device mode and the finishing types the merge
// keeps.
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

#include "api/api_devmode.h"
#include "api_fixture.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"
#include "zwin/devmode.h"

// The test link wraps the calls the option bits and kind 4 make
// (CMakeLists.txt): they are noted while a test records, and the device
// query answers as the test says.
struct OptionCalls {
  int probes = 0;
  int refreshes = 0;
  int queries = 0;
  std::vector<int> qualitySaves;
  int queryAnswer = 0;
  int dstFits = -1;  // -1: the library's own answer
  int scaledFits = -1;
  int duplexSource = -1;
  std::function<void(SettingsContext*)> onQuery;
};
static OptionCalls* g_calls = nullptr;

extern "C" {
void __real__Z22PrintNotificationProbeP15SettingsContexti(SettingsContext*, int);
void __wrap__Z22PrintNotificationProbeP15SettingsContexti(SettingsContext* c, int mode) {
  if (g_calls) ++g_calls->probes;
  __real__Z22PrintNotificationProbeP15SettingsContexti(c, mode);
}
int __real__Z17PresetListRefreshP15SettingsContexti(SettingsContext*, int);
int __wrap__Z17PresetListRefreshP15SettingsContexti(SettingsContext* c, int ask) {
  if (g_calls) ++g_calls->refreshes;
  return __real__Z17PresetListRefreshP15SettingsContexti(c, ask);
}
int __real__Z18QualitySaveByIndexP15SettingsContexti(SettingsContext*, int);
int __wrap__Z18QualitySaveByIndexP15SettingsContexti(SettingsContext* c, int index) {
  if (g_calls) g_calls->qualitySaves.push_back(index);
  return __real__Z18QualitySaveByIndexP15SettingsContexti(c, index);
}
int __real__Z24IsDstPaperWithinDotLimitP15SettingsContext(SettingsContext*);
int __wrap__Z24IsDstPaperWithinDotLimitP15SettingsContext(SettingsContext* c) {
  if (g_calls && g_calls->dstFits >= 0) return g_calls->dstFits;
  return __real__Z24IsDstPaperWithinDotLimitP15SettingsContext(c);
}
int __real__Z27IsScaledPaperWithinDotLimitP15SettingsContext(SettingsContext*);
int __wrap__Z27IsScaledPaperWithinDotLimitP15SettingsContext(SettingsContext* c) {
  if (g_calls && g_calls->scaledFits >= 0) return g_calls->scaledFits;
  return __real__Z27IsScaledPaperWithinDotLimitP15SettingsContext(c);
}
int __real__Z21HasDuplexSourceOptionP15SettingsContext(SettingsContext*);
int __wrap__Z21HasDuplexSourceOptionP15SettingsContext(SettingsContext* c) {
  if (g_calls && g_calls->duplexSource >= 0) return g_calls->duplexSource;
  return __real__Z21HasDuplexSourceOptionP15SettingsContext(c);
}
int __real__Z20DrvQueryDeviceConfigP15SettingsContextP6HWND__t(SettingsContext*, HWND, WORD);
int __wrap__Z20DrvQueryDeviceConfigP15SettingsContextP6HWND__t(SettingsContext* c, HWND owner, WORD flags) {
  if (!g_calls) return __real__Z20DrvQueryDeviceConfigP15SettingsContextP6HWND__t(c, owner, flags);
  ++g_calls->queries;
  if (g_calls->onQuery) g_calls->onQuery(c);
  return g_calls->queryAnswer;
}
}

namespace exc_api_test {
namespace {

class DevmodeKindsTest : public ModelTest {
 protected:
  std::vector<BYTE> Get(int flags) {
    std::vector<BYTE> out(kDriverDevmodeSize, 0xCD);
    EXPECT_EQ(ZELMDrvGetDevmode(handle_, flags, reinterpret_cast<DEVMODEW*>(out.data())), 1236) << flags;
    return out;
  }
  void TearDown() override {
    g_calls = nullptr;
    ModelTest::TearDown();
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  void Put(WORD item, LONG value) { ItemSet(ctx_, item, static_cast<ULONGLONG>(static_cast<ULONG>(value))); }
};

// A caller's device mode that gives its paper by length and width keeps
// that size through the merge (flags 8), whatever dmPaperSize it left
// behind, and through kind 4's re-validation after it (its common reset
// rebuilds the paper from dmPaperSize).
TEST_F(DevmodeKindsTest, MergeAndCheckKeepACustomSizeGivenByLengthAndWidth) {
  struct Case {
    SHORT width, length;
    DWORD fields;
    bool kept;
  } const cases[] = {
      {2100, 1480, DM_PAPERLENGTH | DM_PAPERWIDTH, true},
      {1000, 1500, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE, true},
      {2100, 1480, DM_PAPERWIDTH, false},
      {2100, 0, DM_PAPERLENGTH | DM_PAPERWIDTH, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.width << " x " << k.length << ", fields 0x" << std::hex << k.fields);
    std::vector<BYTE> in = Get(1);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    ASSERT_EQ(dm->dmPaperSize, 9);  // A4
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | k.fields;
    dm->dmPaperWidth = k.width;
    dm->dmPaperLength = k.length;
    std::vector<BYTE> merged(kDriverDevmodeSize);
    ASSERT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(merged.data()), dm), 1236);
    std::vector<BYTE> checked = Get(4);
    for (const std::vector<BYTE>* out : {&merged, &checked}) {
      SCOPED_TRACE(out == &merged ? "merge" : "check");
      const auto* got = reinterpret_cast<const DEVMODEW*>(out->data());
      if (k.kept) {
        EXPECT_EQ(got->dmPaperWidth, k.width);
        EXPECT_EQ(got->dmPaperLength, k.length);
        EXPECT_EQ(got->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
      } else {
        EXPECT_TRUE(got->dmFields & DM_PAPERSIZE);
        EXPECT_EQ(got->dmPaperSize, 9);
      }
    }
  }
}

// A custom size the printer cannot take is never answered: the merge
// (flags 8) and kind 4 keep a caller's length and width only when both
// sides lie inside the printer's custom paper range (the range the custom
// paper size pages give), and whatever else they answer stays inside it.
TEST_F(DevmodeKindsTest, OnlyACustomSizeInsideThePrintersRangeIsKept) {
  // The pages' range shown in millimetres is in 0.1 mm, as the device mode's sides.
  const LONG unit = Item(171);
  Put(171, 0);
  ASSERT_EQ(IsDisplayUnitMm(ctx_), 1);
  UINT widthMin = 0, widthMax = 0, lengthMin = 0, lengthMax = 0;
  ASSERT_EQ(FreeSizeItemRange(ctx_, 916, &widthMin, &widthMax), 1);
  ASSERT_EQ(FreeSizeItemRange(ctx_, 917, &lengthMin, &lengthMax), 1);
  Put(171, unit);
  const auto wMin = static_cast<SHORT>(widthMin), wMax = static_cast<SHORT>(widthMax);
  const auto lMin = static_cast<SHORT>(lengthMin), lMax = static_cast<SHORT>(lengthMax);
  ASSERT_GT(wMin, 0);
  ASSERT_GT(lMin, 0);
  ASSERT_LT(wMin, 2100);
  ASSERT_GT(lMax, 2970);
  struct Case {
    const char* what;
    SHORT width, length;
    bool kept;
  } const cases[] = {
      {"-1 x -1", -1, -1, false},
      {"-32768 x -32768", -32768, -32768, false},
      {"negative width", -2100, 2970, false},
      {"negative length", 2100, -2970, false},
      {"zero width", 0, 2970, false},
      {"width just below the minimum", static_cast<SHORT>(wMin - 1), 2970, false},
      {"length just below the minimum", 2100, static_cast<SHORT>(lMin - 1), false},
      {"both at the minimum", wMin, lMin, true},
      {"both at the maximum", wMax, lMax, true},
      {"width just above the maximum", static_cast<SHORT>(wMax + 1), 2970, false},
      {"length just above the maximum", 2100, static_cast<SHORT>(lMax + 1), false},
      {"far above the maximum", 32767, 32767, false},
      {"in range", 2100, 2970, true},
  };
  auto expectInRange = [&](const DEVMODEW* got) {
    if ((got->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != (DM_PAPERLENGTH | DM_PAPERWIDTH)) return;
    EXPECT_GE(got->dmPaperWidth, wMin);
    EXPECT_LE(got->dmPaperWidth, wMax);
    EXPECT_GE(got->dmPaperLength, lMin);
    EXPECT_LE(got->dmPaperLength, lMax);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << ": " << k.width << " x " << k.length);
    std::vector<BYTE> in = Get(1);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    ASSERT_EQ(dm->dmPaperSize, 9);  // A4
    dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERSIZE)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm->dmPaperWidth = k.width;
    dm->dmPaperLength = k.length;
    std::vector<BYTE> merged(kDriverDevmodeSize);
    ASSERT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(merged.data()), dm), 1236);
    std::vector<BYTE> checked = Get(4);
    // Kind 4 on a device mode that carries the sides itself.
    DEVMODEW& own = reinterpret_cast<DriverDevmode*>(GetItemAreas(ctx_)->bytes)->pub;
    own.dmFields = (own.dmFields & ~static_cast<DWORD>(DM_PAPERSIZE)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    own.dmPaperWidth = k.width;
    own.dmPaperLength = k.length;
    std::vector<BYTE> checkedOwn = Get(4);
    for (const std::vector<BYTE>* out : {&merged, &checked, &checkedOwn}) {
      SCOPED_TRACE(out == &merged ? "merge" : out == &checked ? "check after the merge" : "check");
      const auto* got = reinterpret_cast<const DEVMODEW*>(out->data());
      expectInRange(got);
      if (k.kept) {
        EXPECT_EQ(got->dmPaperWidth, k.width);
        EXPECT_EQ(got->dmPaperLength, k.length);
        EXPECT_EQ(got->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
      }
    }
  }
}

// The merge keeps a finishing type whose switch the model leaves without
// its off option (option 0 disabled); with the switch free, the merged
// device mode's type wins.
TEST_F(DevmodeKindsTest, MergeKeepsTheTypeOfAFinishingSwitchWithoutOff) {
  struct Case {
    WORD sw, type;
    bool disabled;
  } const cases[] = {
      {58, 94, true}, {63, 121, true}, {62, 120, true}, {78, 511, true},
      {58, 94, false}, {63, 121, false}, {62, 120, false}, {78, 511, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << k.sw << ", type " << k.type << ", disabled " << k.disabled);
    UseModel(BooleanItem(k.sw, true) + "*Exclusive: { { " + IdentName(k.sw) + (k.disabled ? " NULL Yes" : " NULL No") +
             " NULL NULL NULL NULL NULL } }\n");
    Put(k.type, 2);
    std::vector<BYTE> in(GetItemAreas(ctx_)->bytes, GetItemAreas(ctx_)->bytes + kDriverDevmodeSize);
    Put(k.type, 1);
    ASSERT_EQ(DrvMergeKeepFinishing(ctx_, reinterpret_cast<const DEVMODEW*>(in.data())), 1);
    EXPECT_EQ(Item(k.type), k.disabled ? 1 : 2);
  }
}

// The notification probe (0x20) from level 10 and the preset refresh (0x40)
// from level 11, with kinds 1, 2 and 4 alike.
TEST_F(DevmodeKindsTest, OptionBitsOpenAtTheirLevels) {
  struct Case {
    int flags, level;
    int probes, refreshes;
  } const cases[] = {
      {0x21, 9, 0, 0},  {0x21, 10, 1, 0}, {0x41, 10, 0, 0}, {0x41, 11, 0, 1}, {0x62, 11, 1, 1},
      {0x62, 10, 1, 0}, {0x64, 11, 1, 1}, {0x64, 9, 0, 0},  {0x04, 16, 0, 0}, {0x01, 16, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.flags << std::dec << ", level " << k.level);
    SetLevel(k.level);
    OptionCalls calls;
    g_calls = &calls;
    Get(k.flags);
    g_calls = nullptr;
    EXPECT_EQ(calls.probes, k.probes);
    EXPECT_EQ(calls.refreshes, k.refreshes);
  }
}

// Option 0x10 (kinds 1 and 2): after a successful device query the
// printer's default trays become the cover, back cover, mark paper, reverse
// cover and chapter trays; a failed query copies nothing, kind 4 asks
// nothing. Each case gives one default tray a new value: exactly the items
// it goes to take it.
TEST_F(DevmodeKindsTest, DeviceQueryCopiesTheDefaultTrays) {
  struct Copy {
    WORD to, from;
  } const copies[] = {{125, 10276}, {127, 10276}, {123, 10277}, {408, 10288}, {1003, 10278}};
  struct Case {
    int flags;
    int answer;
    WORD from;
    int queries;
    bool copied;
  } const cases[] = {
      {0x11, 1, 10276, 1, true},  {0x11, 1, 10277, 1, true},  {0x11, 1, 10288, 1, true},
      {0x12, 1, 10276, 1, true},  {0x12, 1, 10277, 1, true},  {0x12, 1, 10288, 1, true},
      {0x12, 1, 10278, 1, true},  {0x11, 0, 10276, 1, false}, {0x12, 0, 10277, 1, false},
      {0x14, 1, 10276, 0, false}, {0x01, 1, 10276, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.flags << std::dec << ", answer " << k.answer
                                    << ", default tray " << k.from);
    OptionCalls calls;
    calls.queryAnswer = k.answer;
    LONG before[std::size(copies)] = {};
    LONG tray = -1;
    // The query gives the default tray a value that every item it goes to
    // allows (or does not check) and none holds yet; the other default trays
    // hold what their items hold.
    calls.onQuery = [&](SettingsContext* c) {
      for (size_t i = 0; i < std::size(copies); ++i) {
        before[i] = static_cast<LONG>(ItemGet(c, copies[i].to, nullptr));
        if (copies[i].from != k.from) ItemSet(c, copies[i].from, static_cast<ULONGLONG>(before[i]));
      }
      for (LONG v = 1; v < 1000 && tray < 0; ++v) {
        bool fits = true;
        for (size_t i = 0; i < std::size(copies); ++i)
          if (copies[i].from == k.from) fits = fits && IsItemValueValid(copies[i].to, static_cast<ULONGLONG>(v), c) >= 1 && before[i] != v;
        if (fits) tray = v;
      }
      ItemSet(c, k.from, static_cast<ULONGLONG>(tray));
    };
    g_calls = &calls;
    Get(k.flags);
    g_calls = nullptr;
    EXPECT_EQ(calls.queries, k.queries);
    if (!calls.queries) continue;
    ASSERT_GE(tray, 1);
    for (size_t i = 0; i < std::size(copies); ++i) {
      SCOPED_TRACE(testing::Message() << "item " << copies[i].to);
      // Kind 1 reloads the stored work items (the chapter tray) after the
      // options.
      if (k.flags == 0x11 && copies[i].to == 1003) continue;
      EXPECT_EQ(Item(copies[i].to), k.copied && copies[i].from == k.from ? tray : before[i]);
    }
  }
}

// Kind 4 saves the settings as quality entry 128 when the user macro is on
// and names macro 160; other kinds, or another macro, save nothing.
TEST_F(DevmodeKindsTest, CheckKindSavesTheUserMacroAsEntry128) {
  struct Case {
    int flags;
    LONG useMacro, macro;
    bool saved;
  } const cases[] = {
      {4, 1, 160, true}, {4, 1, 32, false}, {4, 0, 160, false}, {2, 1, 160, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << k.flags << ", macro " << k.useMacro << "/" << k.macro);
    Put(176, k.useMacro);
    Put(179, k.macro);
    OptionCalls calls;
    g_calls = &calls;
    Get(k.flags);
    g_calls = nullptr;
    if (k.flags == 4) {
      ASSERT_EQ(Item(176), k.useMacro);
      ASSERT_EQ(Item(179), k.macro);
    }
    // Entry 128 is saved once or not at all; other entries are the merge's.
    EXPECT_EQ(std::count(calls.qualitySaves.begin(), calls.qualitySaves.end(), 128), k.saved ? 1 : 0);
  }
}

// Kind 4 drops machine 130 to 600 dpi (38 and 39 600, 152 3) when the paper
// does not fit at its resolution, or when the duplex source option, the
// duplex switch, the memory that goes with the finisher and resolution 4
// come together; other machines keep their resolution.
TEST_F(DevmodeKindsTest, Machine130FallsBackTo600Dpi) {
  struct Case {
    LONG machine;
    int dstFits, scaledFits, duplexSource;
    LONG duplex, finisherUnit, finisherType, memory;
    bool fallback;
  } const cases[] = {
      {130, 0, 1, 0, 0, 0, 0, 0, true},      {130, 1, 0, 0, 0, 0, 0, 0, true},
      {130, 1, 1, 0, 0, 0, 0, 0, false},     {131, 1, 1, 1, 1, 0, 0, 32, false},
      {130, 1, 1, 1, 1, 0, 0, 32, true},     {130, 1, 1, 1, 1, 1, 1, 160, true},
      {130, 1, 1, 1, 1, 1, 0, 160, false},   {130, 1, 1, 1, 1, 1, 1, 32, false},
      {130, 1, 1, 1, 0, 0, 0, 32, false},    {130, 1, 1, 0, 1, 0, 0, 32, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "machine " << k.machine << ", fits " << k.dstFits << "/" << k.scaledFits
                                    << ", duplex source " << k.duplexSource << ", duplex " << k.duplex << ", finisher "
                                    << k.finisherUnit << "/" << k.finisherType << ", memory " << k.memory);
    Get(1);
    Put(35, k.machine);
    Put(38, 1200);
    Put(39, 1200);
    Put(152, 4);
    Put(58, k.duplex);
    Put(293, k.finisherUnit);
    Put(10063, k.finisherType);
    Put(10012, k.memory);
    OptionCalls calls;
    calls.dstFits = k.dstFits;
    calls.scaledFits = k.scaledFits;
    calls.duplexSource = k.duplexSource;
    g_calls = &calls;
    Get(4);
    g_calls = nullptr;
    EXPECT_EQ(Item(152), k.fallback ? 3 : 4);
    if (k.fallback) {
      EXPECT_EQ(Item(38), 600);
      EXPECT_EQ(Item(39), 600);
    }
  }
}

}  // namespace
}  // namespace exc_api_test
