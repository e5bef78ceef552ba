// The display names of a custom size: the graphics library loads no strings
// and shows the entry's own name; the other libraries decorate the size
// string with the name and the size.
#include <gtest/gtest.h>

#include <cstring>

#include "devmode_fixture.h"
#include "store/user_stamps_sizes.h"

namespace {

using devmode_test::DevmodeTest;

TEST_F(DevmodeTest, CustomSizeDisplayNamesFollowTheLibrary) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  ItemSetString(context, ItemFind(context, 915), u"Poster");
  ItemSetUi(context, 916, 6000);
  ItemSetUi(context, 917, 8000);
  for (int index : {2, 9}) {
    FreeSizeEditItemsToEntry(context, index);
    const FreeSizeEntry* entry = FreeSizeEntryGet(context, index);
    EXPECT_STREQ(entry->name, "Poster");
    if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) {
      EXPECT_STREQ(entry->displayNameA, "Poster");
      EXPECT_STREQ(entry->displayNameB, "Poster");
    } else {
      EXPECT_EQ(0, std::strncmp(entry->displayNameB, "Poster", 6));
      EXPECT_STRNE(entry->displayNameB, "Poster");  // the size follows the name
      EXPECT_STREQ(entry->displayNameA, entry->displayNameB);
    }
  }
}

}  // namespace
