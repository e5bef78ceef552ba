// The PJL command of an item, condition lists and the values an item may
// take now, on a context-like record of the template's items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "items_fixture.h"
#include "settings/allowed_values.h"
#include "settings/free_size.h"
#include "zwin/kernel.h"

namespace {

using items_test::ItemsTest;

// Fixture with two helpers that work on the template's context: one writes an item and checks it,
// the other lists the values an item may take now.
class AllowedValues : public ItemsTest {
 protected:
  // Reading the value back makes a later failure point at the rule under test, not at a write that
  // was rejected or changed.
  void Set(WORD item, ULONGLONG value) {
    ItemSet(ctx(), item, value);
    ASSERT_EQ(ItemGet(ctx(), item, nullptr), value) << item;
  }
  // The buffer holds 32 values, the same room passed to the call; a nonzero result gives an empty
  // list after the expectation has already failed.
  std::vector<LONG> Allowed(WORD item, int skipOff = 0) {
    int count = -7;
    LONG buffer[32];
    int result = ItemEnumAllowedValues(ctx(), item, 32, buffer, &count, skipOff);
    EXPECT_EQ(result, 0) << item;
    if (result != 0) return {};
    return std::vector<LONG>(buffer, buffer + count);
  }
};

TEST_F(AllowedValues, EdgeCasesOfTheTable) {
  // Without finisher SORT remains of COLLATE; with it every value.
  Set(10084, 0);
  EXPECT_EQ(Allowed(119), (std::vector<LONG>{1, 0}));
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 119), 1);
  Set(10084, 1);
  EXPECT_EQ(Allowed(119), (std::vector<LONG>{1, 6, 4, 0}));
  // A nonzero skipOff drops the off value: {1, 6, 4, 0} becomes {1, 6, 4}.
  EXPECT_EQ(Allowed(119, 1), (std::vector<LONG>{1, 6, 4}));
  // COLORSELECT offers MONO only.
  EXPECT_EQ(Allowed(15), std::vector<LONG>{1});
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 15), 1);
  // Only an off value allowed: nothing other than off.
  Set(56, 0);
  // With item 56 at 0, the only value item 93 would allow is off, so it counts as having no
  // allowed values; at 1 it has some.
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 93), 0);
  Set(56, 1);
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 93), 1);
  // No command, a printer-configuration command, a number command: no values.
  int count = -1;
  // Each of these calls returns 0 and sets count to 0 (it was -1), so the caller sees an empty
  // list rather than an error.
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 10012, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 12, 0, nullptr, &count), 0);
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 90, 0, nullptr, &count), 0);
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 1, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 10175), 0);  // usage 4 only
}

TEST_F(AllowedValues, CountingWithoutRoomCopiesNothing) {
  LONG buffer[5] = {-1, -1, -1, -1, -1};
  int count = 0;
  // Room for 5 of the 24 values: the call returns 1 and gives the full count, and no buffer
  // element is written; only with room for all 24 does it return 0 and copy them.
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 46, 5, buffer, &count), 1);
  EXPECT_EQ(count, 24);
  for (LONG v : buffer) EXPECT_EQ(v, -1);
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 46, 0, nullptr, &count), 1);
  EXPECT_EQ(count, 24);
  std::vector<LONG> all(24);
  EXPECT_EQ(ItemGetAllowedValues(ctx(), 46, 24, all.data(), &count), 0);
  EXPECT_EQ(all.front(), 1024);
  EXPECT_EQ(all.back(), 393);
}

TEST_F(AllowedValues, NoMemoryForTheWorkArray) {
  int count = 5;
  // Failing the next allocation makes the call return -1 and reset count from 5 to 0; once
  // allocations work again the same item still reports allowed values.
  zwin::test::FailAllocations(0);
  int result = ItemGetAllowedValues(ctx(), 119, 0, nullptr, &count);
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ItemHasAllowedValues(ctx(), 119), 1);
}

TEST_F(AllowedValues, TrayLock) {
  Set(10018, 0);
  const std::vector<LONG> offered = {7, 1, 3, 2, 256, 4};
  EXPECT_EQ(Allowed(13), offered);
  // With item 10419 set, item 1202 locks TRAY to one value, so only 3 remains; a lock value that
  // no TRAY row has leaves the full list.
  Set(10419, 1);
  Set(1202, 3);
  EXPECT_EQ(Allowed(13), std::vector<LONG>{3});
  // A lock value no TRAY row has: the lock is passed over.
  Set(1202, 99);
  EXPECT_EQ(Allowed(13), offered);
  // Item 10018 at 1 adds tray 11 to the offered list.
  Set(10018, 1);
  EXPECT_EQ(Allowed(13), (std::vector<LONG>{7, 1, 3, 2, 256, 11, 4}));
}

TEST_F(AllowedValues, NupKindLock) {
  Set(10421, 1);
  Set(1204, 2);
  // With item 10421 set, item 1204 picks one kind and four values remain; item 10422 allows every
  // kind, which is all 16 values except off.
  EXPECT_EQ(Allowed(92), (std::vector<LONG>{33, 37, 34, 38}));
  Set(10422, 1);  // every kind: all but off
  std::vector<LONG> all = Allowed(92);
  EXPECT_EQ(all.size(), 15u);
  EXPECT_EQ(std::count(all.begin(), all.end(), 0), 0);
  Set(10421, 0);
  Set(10422, 0);
  EXPECT_EQ(Allowed(92).size(), 16u);
}

TEST_F(AllowedValues, CommandLookupByUsage) {
  // Item 10012 has only a printer-configuration command, so a job-usage lookup finds nothing.
  EXPECT_EQ(PjlCommandFindForItem(ctx(), 10012, PJLUSE_JOB), nullptr);
  const PjlCommandDef* memory = PjlCommandFindForItem(ctx(), 10012, PJLUSE_PRINTER);
  ASSERT_NE(memory, nullptr);
  EXPECT_STREQ(memory->name, "MEMORYSIZE");
  EXPECT_STREQ(PjlCommandFindForItem(ctx(), 723, PJLUSE_JOB)->name, "PUNCHHOLE");
  EXPECT_EQ(PjlCommandFindForItem(ctx(), 0, PJLUSE_JOB | PJLUSE_PRINTER), nullptr);
  EXPECT_EQ(PjlCommandFindForItem(ctx(), 1, PJLUSE_JOB), nullptr);
}

// Four items whose raw value is what a test sets, with the option-support bit
// each maps to.
const WORD kA = 10014, kB = 10015, kC = 10016;
// The option-support bit of each item is set to the opposite of the item, so the direct and the
// mapped check read different truth values.
const WORD kMappedA = 244, kMappedB = 245, kMappedC = 246;

struct Pattern {
  const char* name;
  int entries;
  DWORD flags[3];
  bool (*expected)(bool a, bool b, bool c);
};

// No flag joins an entry to the next with OR, AND_NEXT with AND, and CLOSES_GROUP ends a group
// that is ANDed with the rest: flags {AND_NEXT, 0, 0} read as (a && b) || c.
const Pattern kPatterns[] = {
    {"a", 1, {0, 0, 0}, [](bool a, bool, bool) { return a; }},
    {"a&b", 2, {PJLCOND_AND_NEXT, 0, 0}, [](bool a, bool b, bool) { return a && b; }},
    {"a|b", 2, {0, 0, 0}, [](bool a, bool b, bool) { return a || b; }},
    {"(a)(b)", 2, {PJLCOND_CLOSES_GROUP, 0, 0}, [](bool a, bool b, bool) { return a && b; }},
    {"(a&b)(c)", 3, {PJLCOND_AND_NEXT, PJLCOND_CLOSES_GROUP, 0}, [](bool a, bool b, bool c) { return a && b && c; }},
    {"(a|b)(c)", 3, {0, PJLCOND_CLOSES_GROUP, 0}, [](bool a, bool b, bool c) { return (a || b) && c; }},
    {"a&b|c", 3, {PJLCOND_AND_NEXT, 0, 0}, [](bool a, bool b, bool c) { return (a && b) || c; }},
    {"a|b&c", 3, {0, PJLCOND_AND_NEXT, 0}, [](bool a, bool b, bool c) { return a || (b && c); }},
    {"(a)(b|c)", 3, {PJLCOND_CLOSES_GROUP, 0, 0}, [](bool a, bool b, bool c) { return a && (b || c); }},
};

TEST_F(AllowedValues, ConditionListsAsTruthTables) {
  for (const Pattern& p : kPatterns) {
    int n = p.entries;
    PjlCondition entries[3];
    const WORD items[3] = {kA, kB, kC};
    // Entries link in order with the last one's next null; each one holds when its item equals 1.
    for (int i = 0; i < n; ++i) entries[i] = {i + 1 < n ? &entries[i + 1] : nullptr, p.flags[i], items[i], 1};
    // The three low bits of bits give a, b and c, so all 8 combinations are tried.
    for (int bits = 0; bits < 8; ++bits) {
      bool a = bits & 1, b = bits & 2, c = bits & 4;
      SCOPED_TRACE(std::string(p.name) + " a=" + std::to_string(a) + " b=" + std::to_string(b) +
                   " c=" + std::to_string(c));
      // Direct: the items themselves; mapped: their option-support bits.
      Set(kA, a);
      Set(kB, b);
      Set(kC, c);
      Set(kMappedA, !a);
      Set(kMappedB, !b);
      Set(kMappedC, !c);
      bool want = p.expected(a, b, c);
      EXPECT_EQ(CondChainHolds(ctx(), entries), want ? 1 : 0);
      // The mapped check reads the negated bits, so its expected value is the same formula applied
      // to !a, !b and !c.
      EXPECT_EQ(CondChainHoldsMapped(ctx(), entries), p.expected(!a, !b, !c) ? 1 : 0);
    }
  }
  // An empty chain holds in both forms.
  EXPECT_EQ(CondChainHolds(ctx(), nullptr), 1);
  EXPECT_EQ(CondChainHoldsMapped(ctx(), nullptr), 1);
}

TEST_F(AllowedValues, MappedListsReadTheOptionSupportBits) {
  // An entry on item 10020 is read on item 250.
  PjlCondition lct = {nullptr, 0, 10020, 1};
  Set(10020, 0);
  Set(250, 1);
  EXPECT_EQ(CondChainHolds(ctx(), &lct), 0);
  EXPECT_EQ(CondChainHoldsMapped(ctx(), &lct), 1);
  Set(250, 0);
  EXPECT_EQ(CondChainHoldsMapped(ctx(), &lct), 0);
  // Entries outside every range are passed over.
  PjlCondition outside2 = {nullptr, 0, 58, 5};
  PjlCondition outside1 = {&outside2, PJLCOND_CLOSES_GROUP, 13, 77};
  // Item 13 is not 77, so the direct check fails; the mapped check skips both entries and an empty
  // remainder holds.
  EXPECT_EQ(CondChainHolds(ctx(), &outside1), 0);
  EXPECT_EQ(CondChainHoldsMapped(ctx(), &outside1), 1);
  PjlCondition last = {nullptr, 0, 10350, 1};      // range 10322: item 507
  PjlCondition middle = {&last, PJLCOND_CLOSES_GROUP, 13, 77};
  PjlCondition first = {&middle, PJLCOND_AND_NEXT, 10300, 1};  // range 10290: item 422
  Set(422, 1);
  Set(507, 1);
  // The middle entry is skipped, so the result follows item 422 AND item 507: 1 with both set, 0
  // once item 507 is cleared.
  EXPECT_EQ(CondChainHoldsMapped(ctx(), &first), 1);
  Set(507, 0);
  EXPECT_EQ(CondChainHoldsMapped(ctx(), &first), 0);
}

TEST_F(AllowedValues, FreeSizeEntriesLiveInTheWorkArea) {
  // Each valid index returns the address of that entry in the work area; the first index past the
  // end and a null context both give null.
  for (int i = 0; i < kFreeSizeEntryCount; ++i) EXPECT_EQ(FreeSizeEntryGet(ctx(), i), &items_.work()->freeSizes[i]);
  EXPECT_EQ(FreeSizeEntryGet(ctx(), kFreeSizeEntryCount), nullptr);
  EXPECT_EQ(FreeSizeEntryGet(nullptr, 0), nullptr);
}

}  // namespace
