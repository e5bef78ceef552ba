// Device-mode exports on the sample printer: the request kinds and their
// errors, the quality data pair and the ANSI default device mode.
#include <cstring>
#include <vector>

#include "api_fixture.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "support/guard_buffer.h"
#include "zwin/devmode.h"

namespace exc_api_test {
namespace {

class DevmodeTest : public InstanceTest {
 protected:
  std::vector<BYTE> Get(int flags) {
    std::vector<BYTE> out(kDriverDevmodeSize, 0xCD);
    EXPECT_EQ(ZELMDrvGetDevmode(handle_, flags, reinterpret_cast<DEVMODEW*>(out.data())), 1236) << flags;
    return out;
  }
};

TEST_F(DevmodeTest, KindsAndErrors) {
  for (int flags : {1, 2, 3, 4, 6, 0x11, 0x24, 0x41}) {
    const std::vector<BYTE> out = Get(flags);
    // The copy handed out is the context's device mode.
    EXPECT_EQ(0, memcmp(out.data(), GetItemAreas(ctx_)->bytes, kDriverDevmodeSize)) << flags;
  }
  EXPECT_EQ(ZELMDrvGetDevmode(handle_, 1, nullptr), 1236);
  EXPECT_EQ(ZELMDrvGetDevmode(handle_, 0, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 1);
  EXPECT_EQ(ZELMDrvGetDevmode(0, 1, nullptr), -1);
  // Ex: a kind bit acts as the plain export; 8 merges `in`.
  EXPECT_EQ(ZELMDrvGetDevmodeEx(handle_, 9, nullptr, nullptr), 1236);
  EXPECT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, nullptr, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 5);
  EXPECT_EQ(ZELMDrvGetDevmodeEx(handle_, 0x18, nullptr, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 1);
  std::vector<BYTE> in = Get(1);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmCopies = 7;
  dm->dmFields |= DM_COPIES;
  std::vector<BYTE> out(kDriverDevmodeSize);
  EXPECT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1236);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCopies, 7);
}

// A merge reads a caller's device mode only within its dmSize: blocks that
// end before dmFields or before the paper sides merge as no input, and a
// block against a faulting page shows any read past it.
TEST_F(DevmodeTest, MergeReadsShortDevmodesOnlyWithinTheirSize) {
  const std::vector<BYTE> own = Get(1);
  for (WORD dmSize : {0, 1, 68, 72, 76, 80}) {
    SCOPED_TRACE(dmSize);
    // At least the size fields, whatever dmSize claims.
    zelm_test::GuardBuffer in(dmSize < 72 ? 72 : dmSize);
    std::memcpy(in.data(), own.data(), in.size());
    auto* dm = in.as<DEVMODEW>();
    dm->dmSize = dmSize;
    dm->dmDriverExtra = 0;
    std::vector<BYTE> out(kDriverDevmodeSize, 0xCD);
    EXPECT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1236);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmSize, kPublicDevmodeSize);
  }
}

TEST_F(DevmodeTest, KindOneKeepsTheUiModeItem) {
  ItemSet(ctx_, 36, 1);
  Get(1);
  EXPECT_EQ(ItemGet(ctx_, 36, nullptr), 1u);
  // A printer that cannot be opened: error 100.
  const std::u16string name = ctx_->workArea->printerName;
  const std::u16string gone = u"Gone Printer";
  gone.copy(ctx_->workArea->printerName, gone.size());
  ctx_->workArea->printerName[gone.size()] = 0;
  EXPECT_EQ(ZELMDrvGetDevmode(handle_, 1, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 100);
  name.copy(ctx_->workArea->printerName, name.size());
  ctx_->workArea->printerName[name.size()] = 0;
}

TEST_F(DevmodeTest, QualityDataTouchesOnlyQualityItems) {
  EXPECT_EQ(ZELMDrvSaveQualityData(0), 0);
  EXPECT_EQ(ZELMDrvRestoreQualityData(0), 0);
  ASSERT_EQ(ZELMDrvSaveQualityData(handle_), 1);
  // One quality item and one item of no quality group change.
  WORD quality = 0, other = 0;
  for (INT_PTR i = 0; i < ctx_->items->count; ++i) {
    const ItemRecord& r = ctx_->items->rows[i];
    if (StorageType(r.storage) != ITEM_TYPE_UINT8 && StorageType(r.storage) != ITEM_TYPE_UINT16) continue;
    if (!quality && (r.state & 0x30) && r.itemNumber != 176 && r.itemNumber != 177 && r.itemNumber != 178)
      quality = static_cast<WORD>(r.itemNumber);
    if (!other && !(r.state & 0x30) && r.itemNumber > 40 && r.itemNumber < 700) other = static_cast<WORD>(r.itemNumber);
  }
  ASSERT_NE(quality, 0);
  ASSERT_NE(other, 0);
  const ULONGLONG q = ItemGet(ctx_, quality, nullptr);
  const ULONGLONG o = ItemGet(ctx_, other, nullptr);
  ItemSet(ctx_, quality, q + 1);
  ItemSet(ctx_, other, o + 1);
  EXPECT_EQ(ZELMDrvRestoreQualityData(handle_), 1);
  EXPECT_EQ(ItemGet(ctx_, quality, nullptr), q);
  EXPECT_EQ(ItemGet(ctx_, other, nullptr), o + 1);
  // The copy never keeps the live block's list pointers.
  for (int i = 0; i < kItemPointerSlotCount; ++i)
    EXPECT_EQ(DmPointerSlotGet(DrvApiStateOf(ctx_)->qualityCopy, i), nullptr);
}

TEST_F(DevmodeTest, AnsiDefaultDevmode) {
  std::vector<BYTE> out(2000, 0xCD);
  int size = 0;
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, 1171, reinterpret_cast<DEVMODEA*>(out.data()), &size), 1);
  EXPECT_EQ(size, 1172);
  EXPECT_EQ(out[0], 0xCD);
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, 1172, nullptr, &size), 1);
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 2, 1172, reinterpret_cast<DEVMODEA*>(out.data()), &size), -1);
  EXPECT_EQ(ExcGetDriverDevmode("No Such Printer", 1, 1172, reinterpret_cast<DEVMODEA*>(out.data()), &size), -1);
  ASSERT_EQ(ExcGetDriverDevmode(kPrinter, 1, 2000, reinterpret_cast<DEVMODEA*>(out.data()), &size), 0);
  EXPECT_EQ(out[1172], 0xCD);  // nothing past the ANSI size
  const auto* ansi = reinterpret_cast<const DEVMODEA*>(out.data());
  EXPECT_EQ(ansi->dmSize, 156);
  EXPECT_STREQ(reinterpret_cast<const char*>(ansi->dmDeviceName), kPrinter);
  EXPECT_EQ(ansi->dmFormName[31], 0);
  // The wide default of the same printer agrees from dmLogPixels on.
  std::vector<BYTE> wide(kDriverDevmodeSize);
  ASSERT_EQ(ZELMDrvGetDevmode(handle_, 1, reinterpret_cast<DEVMODEW*>(wide.data())), 1236);
  const auto* w = reinterpret_cast<const DEVMODEW*>(wide.data());
  EXPECT_EQ(ansi->dmPaperSize, w->dmPaperSize);
  EXPECT_EQ(ansi->dmDriverExtra, w->dmDriverExtra);
  EXPECT_EQ(0, memcmp(out.data() + 156, wide.data() + 220, 4)) << "private signature";
}

// The merge of an application's device mode (kind 8): dmCollate and item 19
// follow the sort switch (item 61) whatever the caller's dmCollate.
TEST_F(DevmodeTest, MergeSettlesCollateFromTheSortSwitch) {
  struct Case {
    ULONGLONG sort;
    short collate;
  } const cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  int collatedOn = 0, collatedOff = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "sort " << k.sort << ", dmCollate " << k.collate);
    ItemSet(ctx_, 61, k.sort);
    std::vector<BYTE> in = Get(4);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    dm->dmCollate = k.collate;
    dm->dmFields |= DM_COLLATE;
    std::vector<BYTE> out(kDriverDevmodeSize);
    ASSERT_EQ(ZELMDrvGetDevmodeEx(handle_, 8, reinterpret_cast<DEVMODEW*>(out.data()), dm), 1236);
    const auto* merged = reinterpret_cast<const DEVMODEW*>(out.data());
    const bool sortOn = ItemGet(ctx_, 61, nullptr) != 0;
    EXPECT_EQ(merged->dmCollate, sortOn ? 1 : 0);
    EXPECT_EQ(ItemGet(ctx_, 19, nullptr), sortOn ? 1u : 0u);
    (sortOn ? collatedOn : collatedOff)++;
  }
  // Both outcomes were reached.
  EXPECT_GT(collatedOn, 0);
  EXPECT_GT(collatedOff, 0);
}

}  // namespace
}  // namespace exc_api_test
