// Item access on a context created for an installed printer: its own rows,
// its own item areas and copies, never the template's.
#include <gtest/gtest.h>

#include <cstring>

#include "common/settings/printer_fixture.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"

namespace {

// Create comes from the PrinterTest fixture.
class RealContext : public ctx_test::PrinterTest {};

TEST_F(RealContext, ReadsAndWritesItsOwnAreas) {
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  // A created context gets its own item block, not the template's.
  ASSERT_NE(context->itemAreas, GetTemplateContext()->itemAreas);
  ItemRecord* row = nullptr;
  ItemSet(context, 12, 4);
  EXPECT_EQ(ItemGet(context, 12, &row), 4u);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->state & 3, 1u);
  // One write sets the row's low state bits to 1 and settingsChanged in the work area.
  EXPECT_EQ(context->workArea->settingsChanged, 1u);
  // Areas 2 and 3 are found through the block's own header.
  ItemSet(context, 10434, 600);
  ItemSet(context, 1202, 0xDEADBEEF);
  // 10434 is a word 342 bytes into the area at 1236; 1202 is a dword 3408 bytes into the area at
  // 6500.
  EXPECT_EQ(DmReadWord(context->itemAreas, 1236 + 342), 600u);
  EXPECT_EQ(DmReadDword(context->itemAreas, 6500 + 3408), 0xDEADBEEFu);
  // ItemSetString returns where the string went, byte 910 of the block.
  EXPECT_EQ(ItemSetString(context, ItemFind(context, 524), u"COPY"),
            reinterpret_cast<BYTE*>(context->itemAreas) + 910);
  DmSetAdminFlag(context, 1);
  EXPECT_EQ(ItemGet(context, 721, nullptr), 1u);
  // The template's shared block stays zero.
  const BYTE* shared = reinterpret_cast<const BYTE*>(GetTemplateContext()->itemAreas);
  // After all these writes, every byte of the template's block is still zero.
  for (UINT i = 0; i < kItemAreasSize; ++i) ASSERT_EQ(shared[i], 0) << i;
  SettingsContextReleaseAs(context, CTX_DESTROY);
}

TEST_F(RealContext, PointerSlotsOfLiveAndLoadedCopiesStayApart) {
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->workArea->loadedCopy, nullptr);
  int live[1];
  int loaded[1];
  // Item 10011 holds a pointer; the live and loaded copies keep separate values and the
  // lock-default copy stays 0.
  ItemSet(context, 10011, reinterpret_cast<ULONG_PTR>(live));
  ItemSetLoaded(context, 10011, reinterpret_cast<ULONG_PTR>(loaded));
  EXPECT_EQ(ItemGet(context, 10011, nullptr), reinterpret_cast<ULONG_PTR>(live));
  EXPECT_EQ(ItemGetLoaded(context, 10011, nullptr), reinterpret_cast<ULONG_PTR>(loaded));
  EXPECT_EQ(ItemGetLockDefault(context, 10011, nullptr), 0u);
  // Both slots are zeroed before release so the context is destroyed without pointers to these
  // stack arrays.
  ItemSet(context, 10011, 0);
  ItemSetLoaded(context, 10011, 0);
  SettingsContextReleaseAs(context, CTX_DESTROY);
}

}  // namespace
