// The common module's judge item, action 901 and ini rule; the lock module's
// snapshot, restore and print-method copy.
#include <gtest/gtest.h>

#include "common/items/items_fixture.h"
#include "modules/setting_modules.h"

namespace items_test {
namespace {

TEST(CommonModule, EmptyIniStringItems) {
  // Only items 524 and 1112 accept an empty ini string; their neighbours and 0 do not.
  for (WORD item : {WORD{524}, WORD{1112}}) EXPECT_EQ(ItemAcceptsEmptyIniString(item), 1);
  for (WORD item : {WORD{0}, WORD{523}, WORD{1113}, WORD{1114}}) EXPECT_EQ(ItemAcceptsEmptyIniString(item), 0);
}

TEST(CommonModule, CopiesBelowSeparationCycle) {
  ItemContext c;
  struct Case {
    ULONGLONG copies;
    ULONGLONG cycle;
    LONG judged;
  };
  // Signed 16-bit comparison: -1 copies lie below any cycle.
  const Case cases[] = {{2, 3, 1}, {3, 3, 0}, {4, 3, 0}, {0xFFFF, 1, 1}, {1, 0xFFFF, 0}};
  for (const Case& k : cases) {
    ItemSet(c.get(), 12, k.copies);
    ItemSet(c.get(), 411, k.cycle);
    EXPECT_EQ(CommonJudgeHook(c.get(), 1404), k.judged) << k.copies << "/" << k.cycle;
    EXPECT_EQ(CommonJudgeHook(c.get(), 1405), 0);
    EXPECT_EQ(CommonJudgeHook(c.get(), 1292), 0);
  }
}

TEST(CommonModule, Action901CopiesACountAboveZero) {
  ItemContext c;
  ItemSet(c.get(), 411, 5);
  // Action 901 returns 1 but copies item 12 into 411 only for a count above zero. Both 0 and
  // 0xFFFF (-1) leave 5 in place.
  for (ULONGLONG copies : {0ull, 0xFFFFull}) {
    ItemSet(c.get(), 12, copies);
    EXPECT_EQ(CommonActionHookNoUi(c.get(), 901, nullptr), 1);
    EXPECT_EQ(ItemGet(c.get(), 411, nullptr), 5u) << copies;
  }
  ItemSet(c.get(), 12, 7);
  // Action 250 returns 0 from this hook, and 411 is unchanged.
  EXPECT_EQ(CommonActionHookNoUi(c.get(), 250, nullptr), 0);
  EXPECT_EQ(ItemGet(c.get(), 411, nullptr), 5u);
  EXPECT_EQ(CommonActionHookNoUi(c.get(), 901, nullptr), 1);
  EXPECT_EQ(ItemGet(c.get(), 411, nullptr), 7u);
}

TEST(LimitationModule, SnapshotOfTheLockedValues) {
  ItemContext c;
  const WORD sources[] = {13, 54, 91, 209, 10434, 15};
  // Action 312 copies the six sources in order into 1202 to 1204 and 1207 to 1209. Items 1205 and
  // 1201 are not written.
  const WORD targets[] = {1202, 1203, 1204, 1207, 1208, 1209};
  for (int i = 0; i < 6; ++i) ItemSet(c.get(), sources[i], static_cast<ULONGLONG>(11 + i));
  ItemSet(c.get(), 1205, 99);
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 312, nullptr), 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ItemGet(c.get(), targets[i], nullptr), static_cast<ULONGLONG>(11 + i)) << targets[i];
  }
  EXPECT_EQ(ItemGet(c.get(), 1205, nullptr), 99u);
  EXPECT_EQ(ItemGet(c.get(), 1201, nullptr), 0u);
}

TEST(LimitationModule, RestoreFromTheLockDefaultCopyOnlyWhileDefaultLocked) {
  ItemContext c;
  // Only the lock-default copy is written, so item 35's live value stays 7 until it is restored.
  ItemValueWriteIn(c.lockDefault(), c.row(1), 0);
  ItemValueWriteIn(c.lockDefault(), c.row(35), 165);
  ItemSet(c.get(), 35, 7);
  // Action 10000 restores item 35.
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 10000, nullptr), 0);
  EXPECT_EQ(ItemGet(c.get(), 35, nullptr), 7u);
  ItemSet(c.get(), 10418, 1);
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 10000, nullptr), 1);
  EXPECT_EQ(ItemGet(c.get(), 35, nullptr), 165u);
  // Action 11880 restores item 1, a text field copied from the lock-default copy.
  const char16_t name[] = u"Locked printer";
  // Item 1 is text. Its characters go into the lock-default storage, and action 11880 copies them
  // to the live value.
  std::memcpy(ItemValuePtrLockDefault(c.get(), c.row(1)), name, sizeof name);
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 11880, nullptr), 1);
  WCHAR text[64];
  ItemGetString(c.get(), c.row(1), text, 64);
  EXPECT_EQ(std::u16string(text), name);
  // 11922 has no row; 11977 lies outside the range.
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 11922, nullptr), 0);
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 11977, nullptr), 0);
  EXPECT_EQ(LimitationActionHookNoUi(c.get(), 318, nullptr), 0);
}

TEST(LimitationModule, ListPointersAreNeverRestored) {
  ItemContext c;
  int list[1];
  // Action 11418 is four past the run start 11414→10001, so it names 10005. The restore returns 1
  // but the pointer value stays.
  ItemSet(c.get(), 10005, reinterpret_cast<ULONG_PTR>(list));
  // Action 11418 names item 10005.
  EXPECT_EQ(LimitationRestoreLockedItem(c.get(), 11418), 1);
  EXPECT_EQ(ItemGet(c.get(), 10005, nullptr), reinterpret_cast<ULONG_PTR>(list));
}

TEST(LimitationModule, PrintMethodCopy) {
  ItemContext c;
  ItemSet(c.get(), 689, 9);
  // Methods 2, 5 and 7 leave item 689 at 9; of the methods tried, only 3 is copied.
  for (ULONGLONG method : {2ull, 5ull, 7ull}) {
    ItemSet(c.get(), 209, method);
    LimitationCopyPrintMethod(c.get());
    EXPECT_EQ(ItemGet(c.get(), 689, nullptr), 9u) << method;
  }
  ItemSet(c.get(), 209, 3);
  LimitationCopyPrintMethod(c.get());
  EXPECT_EQ(ItemGet(c.get(), 689, nullptr), 3u);
}

}  // namespace
}  // namespace items_test
