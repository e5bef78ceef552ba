// Raw reads and writes by type code, change marks and change groups, the
// loaded and lock-default copies, the pointer slots and the outside setter.
#include <gtest/gtest.h>

#include <cstring>

#include "items_fixture.h"
#include "settings/item_rules.h"

namespace items_test {
namespace {

// Byte position of an item's field in a block whose area offsets are written.
size_t FieldPos(const ItemRecord* row) {
  static const size_t kArea[] = {0, 0, 1236, 6500};
  return kArea[StorageArea(row->storage)] + row->offset;
}

TEST(ItemValues, ReadsAndWritesByTypeCode) {
  ItemContext c;
  struct Case {
    WORD item;          // type in the item table
    ULONGLONG written;
    ULONGLONG read;
    size_t bytes;       // bytes the write stores
  };
  const Case cases[] = {
      {37, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull, 1},  // int8 -1: sign-extended to 32 bits only
      {37, 0x17F, 0x7F, 1},                           // int8 takes the low byte
      {37, 0x80, 0xFFFFFF80ull, 1},
      {12, 0xFFFE, 0xFFFFFFFEull, 2},                 // int16 -2
      {12, 0x12345, 0x2345, 2},
      {35, 0x1FF, 0xFF, 1},                           // uint8: no sign
      {2, 0x18000, 0x8000, 2},                        // uint16
      {6, 0x1FFFFFFFFull, 0xFFFFFFFFull, 4},          // uint32 takes the low 32 bits
      {10289, 0x123456789ull, 0x23456789ull, 4},      // type 3 in area 2
  };
  for (const Case& k : cases) {
    ItemRecord* row = c.row(k.item);
    ASSERT_NE(row, nullptr);
    ItemValueWrite(c.get(), row, 0);
    ItemValueWrite(c.get(), row, k.written);
    EXPECT_EQ(ItemValueRead(c.get(), row), k.read) << k.item;
    ULONGLONG stored = 0;
    std::memcpy(&stored, c.live() + FieldPos(row), k.bytes);
    EXPECT_EQ(stored, k.written & ((1ull << (8 * k.bytes)) - 1)) << k.item;
  }
}

TEST(ItemValues, BitItemsInOneTwoAndFourByteWords) {
  ItemContext c;
  struct Case {
    WORD item;
    size_t wordBytes;
    UINT bit;  // bit of the little-endian word
  };
  const Case cases[] = {
      {88, 1, 0},    // 1-byte word
      {153, 2, 0},   // 2-byte word, low byte
      {161, 2, 8},   // 2-byte word, high byte (codes 24-31)
      {55, 4, 0},    // 4-byte word
      {63, 4, 8},
      {71, 4, 16},   // codes 32-39
      {79, 4, 24},   // codes 40-47
      {10417, 4, 31},
  };
  for (const Case& k : cases) {
    ItemRecord* row = c.row(k.item);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(StorageSize(row->storage), k.wordBytes) << k.item;
    ASSERT_EQ(StorageType(row->storage), 16 + k.bit) << k.item;
    BYTE* word = c.live() + FieldPos(row);
    // Every other bit of the word set: the write changes only its own bit.
    DWORD all = ~(1u << k.bit);
    if (k.wordBytes < 4) all &= (1u << (8 * k.wordBytes)) - 1;
    std::memcpy(word, &all, k.wordBytes);
    EXPECT_EQ(ItemValueRead(c.get(), row), 0u) << k.item;
    ItemValueWrite(c.get(), row, 0x100);  // any non-zero value sets the bit
    EXPECT_EQ(ItemValueRead(c.get(), row), 1u) << k.item;
    DWORD now = 0;
    std::memcpy(&now, word, k.wordBytes);
    EXPECT_EQ(now, all | (1u << k.bit)) << k.item;
    ItemValueWrite(c.get(), row, 0);
    std::memcpy(&now, word, k.wordBytes);
    EXPECT_EQ(now, all) << k.item;
    std::memset(word, 0, k.wordBytes);
  }
}

TEST(ItemValues, TextAndBlocksGoByAddress) {
  ItemContext c;
  ItemRecord* row = c.row(524);  // 65-byte ANSI field
  UINT size = StorageSize(row->storage);
  BYTE* field = c.live() + FieldPos(row);
  EXPECT_EQ(ItemValueRead(c.get(), row), reinterpret_cast<ULONG_PTR>(field));
  std::vector<BYTE> source(size, 'x');
  ItemValueWrite(c.get(), row, reinterpret_cast<ULONG_PTR>(source.data()));
  EXPECT_EQ(std::memcmp(field, source.data(), size), 0);
  // The neighbour after the field is not touched by either write.
  BYTE after = field[size];
  ItemValueWrite(c.get(), row, 0);
  for (UINT i = 0; i < size; ++i) ASSERT_EQ(field[i], 0) << i;
  EXPECT_EQ(field[size], after);
}

TEST(ItemValues, WriteMarksTheItemAndTheSettings) {
  ItemContext c;
  ItemRecord* row = c.row(12);
  row->state = 0x3F0;  // group fields stay as they are
  EXPECT_EQ(ItemValueWrite(c.get(), row, 3), 0u);
  EXPECT_EQ(row->state, 0x3F1u);
  EXPECT_EQ(c.work()->settingsChanged, 1u);
  // The loaded copy takes writes without marks.
  row->state = 0;
  c.work()->settingsChanged = 0;
  ItemValueWriteLoaded(c.get(), row, 5);
  EXPECT_EQ(row->state, 0u);
  EXPECT_EQ(c.work()->settingsChanged, 0u);
  EXPECT_EQ(ItemGetLoaded(c.get(), 12, nullptr), 5u);
  EXPECT_EQ(ItemGet(c.get(), 12, nullptr), 3u);
}

TEST(ItemValues, ChangeGroupsOfTheRowReachThePendingWord) {
  ItemContext c;
  // Run-time change groups as the property-sheet engine sets them; the
  // database's group fields of the state word are not change groups.
  c.row(12)->runtimeFlags = 0x10000 | kItemRuntimeLength;
  c.row(13)->state = 0x3FC;
  EXPECT_EQ(ItemSet(c.get(), 13, 1), 0u);
  EXPECT_EQ(GetChangeGroups(c.get()), 0u);
  EXPECT_EQ(ItemSet(c.get(), 12, 2), 0x10000u);
  EXPECT_EQ(GetChangeGroups(c.get()), 0x10000u);
  c.row(14)->runtimeFlags = 0x11F0000 | 0xFFFF;  // only the group mask counts
  EXPECT_EQ(ItemSet(c.get(), 14, 2), 0x11F0000u);
}

TEST(ItemValues, ScaleVerticalFollowsHorizontalWhileTypeIsOne) {
  ItemContext c;
  for (ULONGLONG type : {0ull, 1ull, 2ull}) {
    ItemSet(c.get(), 90, 50);
    ItemSet(c.get(), 87, type);
    ItemSet(c.get(), 89, 120);
    EXPECT_EQ(ItemGet(c.get(), 90, nullptr), type == 1 ? 120u : 50u) << type;
  }
}

TEST(ItemValues, PointerSlotsOfTwoBuffersStayApart) {
  ItemContext c;
  int live[1];
  int loaded[1];
  const WORD items[] = {10005, 10007, 10009, 10011};
  for (int i = 0; i < 4; ++i) {
    ItemSet(c.get(), items[i], reinterpret_cast<ULONG_PTR>(&live[0]) + i);
    ItemSetLoaded(c.get(), items[i], reinterpret_cast<ULONG_PTR>(&loaded[0]) + i);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ItemGet(c.get(), items[i], nullptr), reinterpret_cast<ULONG_PTR>(&live[0]) + i);
    EXPECT_EQ(ItemGetLoaded(c.get(), items[i], nullptr), reinterpret_cast<ULONG_PTR>(&loaded[0]) + i);
    // The slots lie at byte 1,584 of each buffer, in item order.
    ULONG_PTR slot;
    std::memcpy(&slot, c.live() + 1584 + 8 * i, sizeof slot);
    EXPECT_EQ(slot, reinterpret_cast<ULONG_PTR>(&live[0]) + i);
    std::memcpy(&slot, c.loaded() + 1584 + 8 * i, sizeof slot);
    EXPECT_EQ(slot, reinterpret_cast<ULONG_PTR>(&loaded[0]) + i);
  }
  // The items' own 4-byte fields are not used.
  EXPECT_EQ(ItemPointerSlot(c.live(), 10007), c.live() + 1592);
  EXPECT_EQ(ItemPointerSlot(c.live(), 12), c.live() + 1584);
  DWORD field;
  std::memcpy(&field, c.live() + FieldPos(c.row(10005)), sizeof field);
  EXPECT_EQ(field, 0u);
  // The lock-default copy may hold another process's pointers: read as 0.
  ULONG_PTR foreign = 0x1234;
  std::memcpy(c.lockDefault() + 1584, &foreign, sizeof foreign);
  EXPECT_EQ(ItemGetLockDefault(c.get(), 10005, nullptr), 0u);
  // A pointer write marks nothing.
  EXPECT_EQ(c.row(10005)->state & 3, 0u);
}

TEST(ItemValues, LockDefaultAndLoadedCopiesUseTheirOwnHeaders) {
  ItemContext c;
  ItemSet(c.get(), 10434, 600);
  ItemValueWriteIn(c.lockDefault(), c.row(10434), 300);
  EXPECT_EQ(ItemGetLockDefault(c.get(), 10434, nullptr), 300u);
  EXPECT_EQ(ItemGet(c.get(), 10434, nullptr), 600u);
  // A copy whose header sends area 2 past the block gives no address.
  DmWriteWord(c.lockDefault(), DM_OFF_AREA2, 0xFFFF);
  EXPECT_EQ(ItemValuePtrLockDefault(c.get(), c.row(10434)), nullptr);
  EXPECT_EQ(ItemGetLockDefault(c.get(), 10434, nullptr), 0u);
  DmWriteWord(c.lockDefault(), DM_OFF_AREA3, kItemAreasSize - 2);
  EXPECT_EQ(ItemValuePtrLockDefault(c.get(), c.row(1202)), nullptr);
  // Without copies nothing is read or written.
  c.work()->loadedCopy = nullptr;
  EXPECT_EQ(ItemSetLoaded(c.get(), 12, 4), 0u);
  EXPECT_EQ(ItemGetLoaded(c.get(), 12, nullptr), 0u);
}

TEST(ItemValues, TheTemplateBlockIsNeverWritten) {
  ItemContext c;
  // A context that still shows the template's shared block.
  c.get()->itemAreas = GetTemplateContext()->itemAreas;
  EXPECT_EQ(ItemSet(c.get(), 12, 4), 0u);
  EXPECT_EQ(ItemSet(c.get(), 10005, 4), 0u);
  EXPECT_EQ(ItemSetString(c.get(), c.row(524), u"x"), nullptr);
  EXPECT_EQ(ItemSetNumber(c.get(), 12, 4), 0);
  EXPECT_EQ(c.work()->settingsChanged, 0u);
  EXPECT_EQ(ItemGet(c.get(), 12, nullptr), 0u);
}

TEST(ItemValues, OutsideNumbersAreNeverTakenAsAddresses) {
  ItemContext c;
  struct Case {
    WORD item;
    int accepted;
  };
  const Case cases[] = {{12, 1}, {55, 1}, {10289, 1},     // numbers and bits
                        {524, 0}, {1, 0}, {1112, 0},      // text
                        {10005, 0}, {10011, 0},           // pointer items
                        {1556, 0}};                       // no row
  for (const Case& k : cases) {
    EXPECT_EQ(ItemSetNumber(c.get(), k.item, 0x41414141), k.accepted) << k.item;
  }
  EXPECT_EQ(ItemGet(c.get(), 12, nullptr), 0x4141u);
  EXPECT_EQ(ItemGet(c.get(), 10005, nullptr), 0u);
  EXPECT_EQ(c.live()[FieldPos(c.row(524))], 0);
}

}  // namespace
}  // namespace items_test
