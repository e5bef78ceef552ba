/*
 * Checks the helpers that treat the lists and strings of a PrnInfoEx by field name, against
 * offsets written from the interface layout: lookup, append, clear, item and device search, status
 * items, string copies and the append scope. Each test gets a record of the interface's minimum
 * size from SetUp. TearDown frees it the way a monitor does, by one GlobalFree per item and
 * string, so the helpers must leave every list and string in that form. TearDown also stops
 * failing allocations, so a test that turned them on and ended early at an ASSERT leaves none
 * failing for the next test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "prninfoex_lists.h"
#include "record_support.h"

using namespace devstat;
using namespace devstat_test;

namespace {

// One list of the record: its field name and the byte offsets of its head pointer and of its
// count; for pTrayInfo the count sits at 0x07C, four bytes before the head at 0x080.
struct ListRow {
  const char* name;
  size_t head;
  size_t count;
};

// Offsets written out from the interface layout, not taken from the struct.
const ListRow kListRows[] = {
    {"pEngineStatus", 0x010, 0x008}, {"pLoadedEmul", 0x060, 0x058},  {"pLoadedFont", 0x070, 0x068},
    {"pTrayInfo", 0x080, 0x07C},     {"pOutBinInfo", 0x090, 0x08C},  {"pDeviceInfo", 0x0A0, 0x098},
    {"pEmulUniqInfo", 0x0B0, 0x0A8}, {"pCounterInfo", 0x0E0, 0x0DC}, {"pSupplyInfo", 0x0F0, 0x0E8},
    {"pColorCorrection", 0x100, 0x0F8}, {"pCustomMediaInfo", 0x110, 0x108},
};

class PrnInfoExTest : public ::testing::Test {
 protected:
  void SetUp() override { record = NewRecord(); }
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    FreeRecord(record);
  }
  // Byte view of the record, so that the addresses the lookup returns can be compared with the
  // record start plus a written offset.
  BYTE* Bytes() { return reinterpret_cast<BYTE*>(record); }
  PrnInfoEx* record = nullptr;
};

}  // namespace

// For each list, the lookup must point into the record itself, and two appends must link at the
// tail: the first item stays the head and the count reads 2 through the returned pointer.
TEST_F(PrnInfoExTest, EveryListIsFoundByItsNameAtItsOffset) {
  for (const ListRow& row : kListRows) {
    SCOPED_TRACE(row.name);
    PrnListRef list{};
    ASSERT_TRUE(PrnInfoExListByName(record, row.name, &list));
    EXPECT_EQ(reinterpret_cast<BYTE*>(list.head), Bytes() + row.head);
    EXPECT_EQ(reinterpret_cast<BYTE*>(list.count), Bytes() + row.count);

    // 16-byte items with keys 7 and 8; once appended they belong to the record and are freed in
    // TearDown.
    PrnListItem* first = NewPrnListItem(16, 7);
    PrnListItem* second = NewPrnListItem(16, 8);
    ASSERT_TRUE(PrnInfoExAppend(record, row.name, first));
    ASSERT_TRUE(PrnInfoExAppend(record, row.name, second));
    EXPECT_EQ(*list.head, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(*list.count, 2u);
  }
  PrnListRef list{};
  // Only exact field names of lists match: a different case, a trailing space, a string field and
  // the empty name are all refused.
  for (const char* wrong : {"ptrayinfo", "pTrayInfo ", "pModelName", ""}) {
    EXPECT_FALSE(PrnInfoExListByName(record, wrong, &list)) << wrong;
  }
  // The append to an unknown list fails without taking the item, so the test frees it itself.
  PrnListItem* stray = NewPrnListItem(16, 1);
  EXPECT_FALSE(PrnInfoExAppend(record, "pTrays", stray));
  GlobalFree(stray);
}

TEST_F(PrnInfoExTest, ClearFreesItemsAndEmptiesTheList) {
  PrnInfoExClear(record, "pOutBinInfo");  // an empty list stays empty
  EXPECT_EQ(record->pOutBinInfo, nullptr);
  EXPECT_EQ(record->outBinInfoCount, 0u);

  AddTrays(record, {3, 4, 11});
  EXPECT_EQ(record->trayInfoCount, 3u);
  // The item keeps the byte size it was made with, here sizeof(TrayInfoItem) from AddTrays.
  EXPECT_EQ(record->pTrayInfo->size, sizeof(TrayInfoItem));
  // Appends keep their order: the third item is the last key given, 11.
  EXPECT_EQ(record->pTrayInfo->next->next->key, 11);
  PrnInfoExClear(record, "pTrayInfo");  // LeakSanitizer checks the items went
  EXPECT_EQ(record->pTrayInfo, nullptr);
  EXPECT_EQ(record->trayInfoCount, 0u);
}

TEST_F(PrnInfoExTest, FindItemAndDevices) {
  for (WORD option : {104, 41, 21}) {
    PrnInfoExAppend(record, "pDeviceInfo", NewPrnListItem(sizeof(SmallListItem), option));
  }
  // The device list head has its own item type; the search walks it as generic items and compares
  // keys.
  EXPECT_EQ(PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(record->pDeviceInfo), 41)->key, 41);
  EXPECT_EQ(PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(record->pDeviceInfo), 6), nullptr);
  EXPECT_TRUE(PrnInfoExHasDevice(record, 21));
  EXPECT_FALSE(PrnInfoExHasDevice(record, 38));

  // Key sets for the any-device check against the devices 104, 41 and 21: none present, only the
  // last present, only the first present.
  const WORD none[] = {1, 3, 38};
  const WORD lastPresent[] = {1, 3, 104};
  const WORD firstPresent[] = {41, 3};
  EXPECT_FALSE(PrnInfoExAnyDevice(record, none, 3));
  EXPECT_TRUE(PrnInfoExAnyDevice(record, lastPresent, 3));
  EXPECT_TRUE(PrnInfoExAnyDevice(record, firstPresent, 2));
  // A count of 0 reads no entry, so the answer is false although the array holds 104.
  EXPECT_FALSE(PrnInfoExAnyDevice(record, lastPresent, 0));
}

TEST_F(PrnInfoExTest, StatusItemsKeepTheFullCode) {
  ASSERT_TRUE(PrnInfoExAddStatus(record, 10001));
  // 75537 is 10001 + 65536, so its low 16 bits equal those of 10001; the key keeps only those bits
  // and the code keeps all 32.
  ASSERT_TRUE(PrnInfoExAddStatus(record, 75537));  // same 16-bit key as 10001
  ASSERT_TRUE(PrnInfoExAddStatus(record, -254));
  EXPECT_EQ(record->engineStatusCount, 3u);
  EngineStatusItem* s = record->pEngineStatus;
  EXPECT_EQ(s->size, 280u);
  EXPECT_EQ(s->key, 10001);
  EXPECT_EQ(s->code, 10001);
  EXPECT_STREQ(s->text, "");
  EXPECT_EQ(s->next->key, 10001);
  EXPECT_EQ(s->next->code, 75537);
  // -254 as a 16-bit key is 65536 - 254 = 65282, which is 0xFF02.
  EXPECT_EQ(s->next->next->key, 0xFF02);
  EXPECT_EQ(s->next->next->code, -254);
  // With two items sharing key 10001, the search answers the first one.
  EXPECT_EQ(PrnInfoExFindItem(reinterpret_cast<PrnListItem*>(s), 10001), reinterpret_cast<PrnListItem*>(s));

  // With allocation failing, the add reports false and the list keeps its three items.
  zwin::test::FailAllocations(0);
  EXPECT_FALSE(PrnInfoExAddStatus(record, 10002));
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(record->engineStatusCount, 3u);
}

// Each set stores a new copy of the text and frees the copy it replaces.
TEST_F(PrnInfoExTest, NamedStringsAreReplacedCopies) {
  char text[] = "First Maker";
  ASSERT_EQ(PrnInfoExSetString(record, "pMakerName", text), 1);
  std::strcpy(text, "Changed");
  EXPECT_STREQ(record->pMakerName, "First Maker");  // a copy, not the caller's text
  ASSERT_EQ(PrnInfoExSetString(record, "pMakerName", "Second"), 1);  // the first copy is freed
  EXPECT_STREQ(record->pMakerName, "Second");
  // "Second" is six characters plus the terminating zero, so its copy is exactly 7 bytes.
  EXPECT_EQ(GlobalSize(record->pMakerName), 7u);

  const struct {
    const char* name;
    size_t offset;
  } strings[] = {{"pModelName", 0x18}, {"pDescription", 0x28}, {"pSYSVersion", 0x30},
                 {"pMainProgVersion", 0x38}, {"pQPSVersion", 0x40}};
  for (const auto& s : strings) {
    ASSERT_EQ(PrnInfoExSetString(record, s.name, s.name), 1);
    char* stored = nullptr;
    // The pointer is read from the raw offset with memcpy, so the test does not depend on the
    // struct's field names or alignment.
    std::memcpy(&stored, Bytes() + s.offset, sizeof(stored));
    EXPECT_STREQ(stored, s.name);
  }

  // A snapshot of all 404 bytes, used to show that a refused name writes nothing at all.
  BYTE before[PRNINFOEX_MIN_SIZE];
  std::memcpy(before, record, sizeof(before));
  EXPECT_EQ(PrnInfoExSetString(record, "pTrayInfo", "x"), 0);
  EXPECT_EQ(PrnInfoExSetString(record, "pmakername", "x"), 0);
  EXPECT_EQ(std::memcmp(before, record, sizeof(before)), 0);

  // When the copy cannot be allocated the call answers 0, and the field ends null instead of
  // keeping "Second".
  zwin::test::FailAllocations(0);
  EXPECT_EQ(PrnInfoExSetString(record, "pMakerName", "Third"), 0);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(record->pMakerName, nullptr);
}

// Inside a scope appends link after the remembered tail: the lists come out
// as without one, a clear starts the list afresh, other records and lists
// keep their own tails, and an existing list is continued at its end.
TEST_F(PrnInfoExTest, AppendScopeKeepsListsAsWithout) {
  AddTrays(record, {1, 2});  // before the scope
  PrnInfoEx* other = NewRecord();
  {
    ListAppendScope scope(record);
    AddTrays(record, {3, 4});
    // Appends to another record during the scope go to that record's own tail.
    AddTrays(other, {7});
    // The scope also covers the status list, which must come out as if no scope were open.
    PrnInfoExAddStatus(record, 10001);
    AddTrays(record, {5});
    // Trays 1 and 2 from before the scope are continued, not replaced.
    EXPECT_EQ(Keys(record->pTrayInfo), (std::vector<WORD>{1, 2, 3, 4, 5}));
    // After the clear the next appends start a new list, 6 and 11, and do not link after the freed
    // items.
    PrnInfoExClear(record, "pTrayInfo");
    AddTrays(record, {6, 11});
    PrnInfoExAddStatus(record, 40010);
    {
      // A nested scope on the other record leaves the outer scope on `record` in force.
      ListAppendScope inner(other);
      AddTrays(other, {8});
      AddTrays(record, {12});
    }
    AddTrays(record, {13});
  }
  AddTrays(record, {14});  // after it
  // Tray 14, appended after the scope closed, still lands at the true tail.
  EXPECT_EQ(Keys(record->pTrayInfo), (std::vector<WORD>{6, 11, 12, 13, 14}));
  EXPECT_EQ(record->trayInfoCount, 5u);
  EXPECT_EQ(StatusCodes(record), (std::vector<LONG>{10001, 40010}));
  EXPECT_EQ(record->engineStatusCount, 2u);
  EXPECT_EQ(Keys(other->pTrayInfo), (std::vector<WORD>{7, 8}));
  FreeRecord(other);
}
