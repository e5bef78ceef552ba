// The capability bundle: its rows against the public record, the fetch with
// swapped capability rows, failures that free everything, the free export.
#include <cstring>

#include "api/cap_bundle.h"
#include "api/cap_table.h"
#include "api_fixture.h"

namespace exc_api_test {
namespace {

// Walks the row table with a running offset, so each row must start where the previous one ended.
// List and bitmap rows take 8 bytes, each Pair16 half takes 2 and every other row takes 4. For
// example, a Pair16First row at offset 40 puts the next row at 42.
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
      // Only one reserved row is stepped over. A list row with two reserved rows before it finds a
      // reserved row where the count should be, and the kind check fails.
      if (count->kind == kBundleReserved) --count;
      EXPECT_EQ(count->kind, kBundleCount);
      EXPECT_EQ(count->capability, row.capability);
      EXPECT_EQ(count->statusBit, row.statusBit);
    }
  }
  // The sizes sum to the whole struct, so the rows cover every byte of it with no gap at the end.
  EXPECT_EQ(at, sizeof(ZelmCapBundle));
}

// Every capability answers through one test handler: flags and values
// their id (31, 34 and 112 as the test says), lists two entries (32 and 33
// the count the test says), pairs (id, id + 1).
int g_cap31 = 1, g_cap34 = 1, g_cap112 = 1, g_count32 = 1;
int g_calls = 0;
// Finds the id in a table expanded from ZELM_CAP_SHAPES and writes that shape's element size. An
// unknown id returns -1 and leaves *element at 0, so AnswerAll falls to its default case and
// answers 0.
int ShapeOf(int id, int* element) {
  struct Shape {
    int id, shape, element;
  };
#define BUNDLE_TEST_SHAPE(i, s, e) {static_cast<int>(i), s, e},
  static const Shape kShapes[] = {ZELM_CAP_SHAPES(BUNDLE_TEST_SHAPE)};
#undef BUNDLE_TEST_SHAPE
  for (const Shape& row : kShapes)
    if (row.id == id) {
      *element = row.element;
      return row.shape;
    }
  return -1;
}
int AnswerAll(SettingsContext*, int id, void* buffer) {
  ++g_calls;
  int element = 0;
  switch (ShapeOf(id, &element)) {
    case ZELM_SHAPE_FLAG:
    case ZELM_SHAPE_VALUE:
      // Ids 31, 34 and 112 answer their globals so a test can close the gates they stand for;
      // every other flag or value answers its own id.
      return id == 31 ? g_cap31 : id == 34 ? g_cap34 : id == 112 ? g_cap112 : id;
    case ZELM_SHAPE_LIST:
    case ZELM_SHAPE_NAMES:
    case ZELM_SHAPE_PAIRS: {
      // With a buffer, each entry gets the id in its first four bytes: element 8 and count 2 put
      // the id at bytes 0 and 8. CheckRows relies on this when it reads the first int of a list
      // block. A null buffer gets only the count.
      const int count = id == 32 || id == 33 ? g_count32 : 2;
      if (buffer)
        for (int i = 0; i < count; ++i) memcpy(static_cast<BYTE*>(buffer) + i * element, &id, sizeof(id));
      return count;
    }
    case ZELM_SHAPE_PAIR16: {
      const WORD pair[2] = {static_cast<WORD>(id), static_cast<WORD>(id + 1)};
      if (buffer) memcpy(buffer, pair, sizeof(pair));
      return 1;
    }
    case ZELM_SHAPE_PAIR32: {
      const int pair[2] = {id, id + 1};
      if (buffer) memcpy(buffer, pair, sizeof(pair));
      return 1;
    }
    default:
      return 0;
  }
}

class BundleTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The gates are reset here because the Gates test turns them off, and without the reset that
    // state would carry into the next test.
    g_cap31 = g_cap34 = g_cap112 = g_count32 = 1;
    handle_ = Open();
    SetLevel(16);
    DrvTestAnswerAllCaps(AnswerAll);
  }
  void TearDown() override {
    // The handler is removed before the disable, so no later test gets the test answers.
    DrvTestAnswerAllCaps(nullptr);
    ZELMDrvDisable(handle_);
    ApiTest::TearDown();
  }
  ZelmCapBundle* Fetch() {
    // The bundle's address comes back as the int result of a fetch with a null buffer. It is
    // widened through unsigned so the pointer never sign-extends, and a result of 0 gives nullptr,
    // which is what a failed fetch is checked against.
    const int address = ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE), nullptr);
    EXPECT_GE(address, 0);
    return reinterpret_cast<ZelmCapBundle*>(static_cast<uintptr_t>(static_cast<unsigned>(address)));
  }
  // Returns 1 for a live bundle or null and 0 for any other pointer, as the tests below expect.
  int Free(void* bundle) { return ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE_FREE), bundle); }
  // Each row against what the handler answered, or 0 where the row is not
  // fetched at this level and with these gates.
  void CheckRows(const ZelmCapBundle* bundle, int level) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(bundle);
    BYTE bitmap[64] = {};
    // Capability 0 fills the status bitmap, which decides which rows the bundle should have
    // fetched.
    ZELMDrvGetCaps(handle_, 0, bitmap);
    for (const DrvBundleRow& row : g_drvBundleRows) {
      SCOPED_TRACE(row.offset);
      int value = 0;
      memcpy(&value, bytes + row.offset, row.size == 2 ? 2 : 4);
      if (row.size == 2) value &= 0xFFFF;
      // Status bits above 256 count only from level 6. For example, bit 300 at level 5 leaves the
      // row unfetched, so it must read 0.
      const bool bit = row.statusBit && row.statusBit <= (level < 6 ? 256 : 512) && DrvBitmapHas(bitmap, row.statusBit);
      bool fetched = bit && !((row.conditions & kBundleLevel6) && level < 6) &&
                     !((row.conditions & kBundleLevel14) && level < 14) && !((row.conditions & kBundleLevel16) && level < 16);
      if (row.conditions & kBundleGate31) fetched = fetched && g_cap31;
      if (row.conditions & kBundleGate34) fetched = fetched && g_cap34;
      if (row.conditions & kBundleGate112) fetched = fetched && g_cap112;
      const int cap = row.capability;
      // What the capability answers alone, through the same dispatch.
      int answer = 0, pair[2] = {0, 0};
      // An unfetched row leaves answer and pair at 0, so every expectation below becomes 0 or a
      // null block.
      if (fetched && row.kind != kBundleReserved) {
        if (row.kind >= kBundlePair16First && row.kind <= kBundlePair32Second) {
          WORD half[2] = {0, 0};
          if (row.kind <= kBundlePair16Second) {
            // A Pair16 capability fills two WORDs, which are widened into pair.
            ZELMDrvGetCaps(handle_, cap, half);
            pair[0] = half[0];
            pair[1] = half[1];
          } else {
            ZELMDrvGetCaps(handle_, cap, pair);
          }
        } else {
          answer = ZELMDrvGetCaps(handle_, cap, nullptr);
        }
      }
      switch (row.kind) {
        case kBundleReserved: EXPECT_EQ(value, 0); break;
        case kBundleResult: EXPECT_EQ(value, answer); break;
        // A negative answer stores a count of 0.
        case kBundleCount: EXPECT_EQ(value, answer > 0 ? answer : 0); break;
        case kBundleList: {
          void* block = nullptr;
          memcpy(&block, bytes + row.offset, sizeof(block));
          // A block is present exactly when the count is positive.
          EXPECT_EQ(block != nullptr, answer > 0);
          if (block) {
            EXPECT_EQ(*static_cast<int*>(block), cap);
          }
          break;
        }
        case kBundlePair16First: case kBundlePair32First: EXPECT_EQ(value, pair[0]); break;
        case kBundlePair16Second: case kBundlePair32Second: EXPECT_EQ(value, pair[1]); break;
        default: break;
      }
    }
  }
  ZELMDRVHANDLE handle_ = 0;
};

TEST_F(BundleTest, RowsAgainstTheAnswersAtEachLevel) {
  for (int level : {5, 13, 16}) {
    SCOPED_TRACE(level);
    SetLevel(level);
    const int address = ZELMDrvGetCaps(handle_, static_cast<int>(ZELM_CAP_BUNDLE), nullptr);
    ASSERT_GT(address, 0) << ZELMDrvGetLastError(handle_);  // below 2 GB: positive
    auto* bundle = reinterpret_cast<ZelmCapBundle*>(static_cast<uintptr_t>(address));
    ASSERT_NE(bundle->statusBitmap, nullptr);
    CheckRows(bundle, level);
    EXPECT_EQ(Free(bundle), 1);
    // The second free of the same pointer answers 0, so a freed bundle is no longer known to the
    // library.
    EXPECT_EQ(Free(bundle), 0);  // freed
  }
  int local = 0;
  EXPECT_EQ(Free(&local), 0);  // not a bundle of the library
  EXPECT_EQ(Free(nullptr), 1);
}

TEST_F(BundleTest, Gates) {
  g_cap31 = 0;
  g_cap34 = 0;
  g_cap112 = 0;
  ZelmCapBundle* bundle = Fetch();
  ASSERT_NE(bundle, nullptr);
  CheckRows(bundle, 16);
  Free(bundle);
  // With 31 on, a count of 0 for 32 fails the whole bundle.
  g_cap31 = 1;
  g_count32 = 0;
  BYTE bitmap[64] = {};
  ZELMDrvGetCaps(handle_, 0, bitmap);
  // The failure is checked only when the bitmap has bit 17; otherwise this part asserts nothing.
  if (DrvBitmapHas(bitmap, 17)) {
    EXPECT_EQ(Fetch(), nullptr);
    EXPECT_EQ(ZELMDrvGetLastError(handle_), 100);
  }
}

TEST_F(BundleTest, EachAllocationFailingFreesAll) {
  int failures = 0;
  // Each round arms an allocation failure at n and reads how many allocations the fetch asked for.
  // A failed fetch must report error 100, and a successful one must free.
  for (unsigned long n = 0; n < 1000; ++n) {
    zwin::test::FailAllocations(n, true);
    ZelmCapBundle* bundle = Fetch();
    const unsigned long asked = zwin::test::AllocationCalls();
    zwin::test::StopFailingAllocations();
    if (bundle) {
      EXPECT_EQ(Free(bundle), 1);
    } else {
      ++failures;
      EXPECT_EQ(ZELMDrvGetLastError(handle_), 100);
    }
    // Once the fetch asked for no more than n allocations, the armed failure lay past its last one
    // and further rounds would test nothing new.
    if (asked <= n) break;
  }
  // At least one round must have hit an allocation, or the loop proved nothing.
  EXPECT_GT(failures, 0);
}

// The sample's own lists: the sample describes every item the bundle names,
// so the bundle comes whole from them.
TEST_F(BundleTest, SampleListsGiveTheWholeBundle) {
  // With the handler removed, the capabilities answer from the sample's own data.
  DrvTestAnswerAllCaps(nullptr);
  auto* bundle = Fetch();
  ASSERT_NE(bundle, nullptr) << ZELMDrvGetLastError(handle_);
  EXPECT_EQ(Free(bundle), 1);
}

}  // namespace
}  // namespace exc_api_test
