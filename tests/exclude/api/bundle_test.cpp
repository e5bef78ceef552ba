// The capability bundle: its rows against the public record, the fetch with
// swapped capability rows, failures that free everything, the free export.
#include <cstring>

#include "api/cap_bundle.h"
#include "api/cap_table.h"
#include "api_fixture.h"

namespace exc_api_test {
namespace {

TEST(BundleRows, TileTheRecordInOrder) {
  DWORD at = 0;
  for (const DrvBundleRow& row : g_drvBundleRows) {
    EXPECT_EQ(row.offset, at);
    at += row.size;
    const bool list = row.kind == kBundleList || row.kind == kBundleBitmap;
    EXPECT_EQ(row.size, list ? 8 : row.kind == kBundlePair16First || row.kind == kBundlePair16Second ? 2 : 4) << row.offset;
    if (row.kind == kBundleList) {
      EXPECT_TRUE(row.entryBytes == 4 || row.entryBytes == 8 || row.entryBytes == 24 || row.entryBytes == 64 ||
                  row.entryBytes == 260)
          << row.offset;
      // A list row follows its count row, a reserved word at most between.
      const DrvBundleRow* count = &row - 1;
      if (count->kind == kBundleReserved) --count;
      EXPECT_EQ(count->kind, kBundleCount);
      EXPECT_EQ(count->capability, row.capability);
      EXPECT_EQ(count->statusBit, row.statusBit);
    }
  }
  EXPECT_EQ(at, sizeof(ZelmCapBundle));
}

int g_cap31 = 0;
int g_fail32 = 0;
int Cap31(SettingsContext*, int, void*) { return g_cap31; }
int Cap32(SettingsContext*, int, void* buffer) {
  if (g_fail32) return 0;
  if (buffer) static_cast<int*>(buffer)[0] = 5;
  return 1;
}

class BundleTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    handle_ = Open();
    SetLevel(16);
  }
  void TearDown() override {
    ZELMDrvDisable(handle_);
    ApiTest::TearDown();
  }
  ZelmCapBundle* Fetch() {
    const int address = ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE), nullptr);
    return reinterpret_cast<ZelmCapBundle*>(static_cast<uintptr_t>(static_cast<unsigned>(address)));
  }
  int Free(void* bundle) { return ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE_FREE), bundle); }
  ZELMDRVHANDLE handle_ = 0;
};

TEST_F(BundleTest, FetchAndFree) {
  const int address = ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE), nullptr);
  ASSERT_GT(address, 0) << ZELMDrvGetLastError(handle_);
  auto* bundle = reinterpret_cast<ZelmCapBundle*>(static_cast<uintptr_t>(address));
  ASSERT_NE(bundle->statusBitmap, nullptr);
  EXPECT_EQ(bundle->cap1, ZELMDrvGetCaps(handle_, 1, nullptr));
  EXPECT_EQ(bundle->cap2Count, ZELMDrvGetCaps(handle_, 2, nullptr));
  if (bundle->cap2Count > 0) {
    std::vector<int> list(static_cast<size_t>(bundle->cap2Count));
    ZELMDrvGetCaps(handle_, 2, list.data());
    EXPECT_EQ(0, memcmp(list.data(), bundle->cap2List, list.size() * 4));
  }
  EXPECT_EQ(bundle->reserved01C, 0);
  EXPECT_EQ(Free(bundle), 1);
  // Freed, unknown and absent addresses.
  EXPECT_EQ(Free(bundle), 0);
  int local = 0;
  EXPECT_EQ(Free(&local), 0);
  EXPECT_EQ(Free(nullptr), 1);
}

TEST_F(BundleTest, LevelFiveStopsAfterCapability57) {
  SetLevel(5);
  ZelmCapBundle* bundle = Fetch();
  ASSERT_NE(bundle, nullptr);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(bundle);
  for (size_t i = 0x1D4; i < sizeof(ZelmCapBundle); ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(Free(bundle), 1);
}

TEST_F(BundleTest, GateOf31AndFailuresFreeEverything) {
  DrvCapRow row31 = *DrvFindCapRowAt(31, 16);
  row31.supported = 1;
  row31.handler = Cap31;
  DrvTestSwapCapRow(&row31);
  // Only when status 17 is offered does the bundle ask 31; skip otherwise.
  BYTE bitmap[64] = {};
  ZELMDrvGetCaps(handle_, 0, bitmap);
  if (!DrvBitmapHas(bitmap, 17)) GTEST_SKIP() << "status 17 not offered";
  g_cap31 = 0;
  ZelmCapBundle* bundle = Fetch();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->cap31, 0);
  EXPECT_EQ(bundle->cap32Count, 0);
  EXPECT_EQ(bundle->cap32List, nullptr);
  Free(bundle);
  // With 31 on, a count of 0 from the seam of 32 fails the whole bundle.
  g_cap31 = 1;
  EXPECT_EQ(Fetch(), nullptr);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 100);
}

TEST_F(BundleTest, EachAllocationFailingFreesAll) {
  int failures = 0;
  for (unsigned long n = 0; n < 2000; ++n) {
    zwin::test::FailAllocations(n, true);
    ZelmCapBundle* bundle = Fetch();
    const unsigned long asked = zwin::test::AllocationCalls();
    zwin::test::StopFailingAllocations();
    if (bundle) {
      Free(bundle);
    } else {
      ++failures;
    }
    if (asked <= n) break;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace exc_api_test
