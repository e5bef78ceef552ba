// Device-mode requests where a fault would pass the plain kind tests: the
// custom size of a merged device mode and the finishing types the merge
// keeps.
#include <cstring>
#include <vector>

#include "api/api_devmode.h"
#include "api_fixture.h"
#include "model_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "zwin/devmode.h"

namespace exc_api_test {
namespace {

class DevmodeKindsTest : public ModelTest {
 protected:
  std::vector<BYTE> Get(int flags) {
    std::vector<BYTE> out(kDriverDevmodeSize, 0xCD);
    EXPECT_EQ(ZELMDrvGetDevmode(handle_, flags, reinterpret_cast<DEVMODEW*>(out.data())), 1236) << flags;
    return out;
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  void Put(WORD item, LONG value) { ItemSet(ctx_, item, static_cast<ULONGLONG>(static_cast<ULONG>(value))); }
};

// A caller's device mode that gives its paper by length and width keeps
// that size through the merge, whatever dmPaperSize it left behind.
TEST_F(DevmodeKindsTest, MergeKeepsACustomSizeGivenByLengthAndWidth) {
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
    std::vector<BYTE> out(kDriverDevmodeSize);
    ASSERT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1236);
    const auto* got = reinterpret_cast<const DEVMODEW*>(out.data());
    if (k.kept) {
      EXPECT_EQ(got->dmPaperWidth, k.width);
      EXPECT_EQ(got->dmPaperLength, k.length);
      EXPECT_EQ(got->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
    } else {
      EXPECT_TRUE(got->dmFields & DM_PAPERSIZE);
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

}  // namespace
}  // namespace exc_api_test
