// Display texts of item values by the kind of the model descriptor. Tests
// run without a resource library, where string resources are empty texts.
#include <gtest/gtest.h>

#include <string>

#include "items_fixture.h"
#include "model/mdl_image.h"
#include "settings/item_display.h"

namespace items_test {
namespace {

class ItemDisplay : public ItemsTest {
 protected:
  std::u16string Text(WORD item, WORD type, void* values = nullptr, UINT size = 128) {
    ItemDescriptor descriptor = {};
    descriptor.type = type;
    descriptor.values = values;
    std::u16string buffer(size, u'#');
    WORD identifier = static_cast<WORD>(items_.row(item)->identifier);
    EXPECT_NE(identifier, 0) << item;
    int length = ItemDisplayTextWith(ctx(), &descriptor, identifier, buffer.data(), size);
    std::u16string text(buffer.c_str());
    EXPECT_EQ(static_cast<size_t>(length), text.size());
    return text;
  }
};

TEST_F(ItemDisplay, NumbersAndLengths) {
  ItemSet(ctx(), 12, 3);
  EXPECT_EQ(Text(12, MDL_TYPE_NUMERIC), u"3");
  // A length item is shown in the display unit.
  items_.row(340)->runtimeFlags |= kItemRuntimeLength;
  ItemSet(ctx(), 340, 4724);  // 100.0 mm
  NumericRange range = {};
  EXPECT_EQ(Text(340, MDL_TYPE_NUMERIC, &range), u"100.0");
  ItemSet(ctx(), 169, 2);  // a decimal-comma language
  EXPECT_EQ(Text(340, MDL_TYPE_NUMERIC, &range), u"100,0");
  ItemSet(ctx(), 169, 1);
  ItemSet(ctx(), 171, 1);  // inch
  EXPECT_EQ(Text(340, MDL_TYPE_NUMERIC, &range), u"3.94");
  ItemSet(ctx(), 340, 1200);
  EXPECT_EQ(Text(340, MDL_TYPE_NUMERIC, &range), u"1.00");
}

TEST_F(ItemDisplay, PickOneWithoutStringNamesTheId) {
  ItemSet(ctx(), 12, 7);
  EXPECT_EQ(Text(12, MDL_TYPE_PICK_ONE), u"7 is not string-ID");
  // A radio button's control id is shown through its string id.
  ItemSet(ctx(), 12, 2284);
  EXPECT_EQ(Text(12, MDL_TYPE_PICK_ONE), u"261 is not string-ID");
  EXPECT_EQ(Text(12, MDL_TYPE_PICK_PAGE), u"261 is not string-ID");
  EXPECT_EQ(Text(12, MDL_TYPE_PICK_ONE, nullptr, 4), u"261");
}

TEST_F(ItemDisplay, StringsAndWatermarks) {
  ItemSetString(ctx(), items_.row(524), u"COPY");
  EXPECT_EQ(Text(524, MDL_TYPE_STRING), u"COPY");
  const char16_t* kinds[] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
  for (int kind = 1; kind <= 3; ++kind) {
    ItemSet(ctx(), 117, static_cast<ULONGLONG>(kind));
    EXPECT_EQ(Text(117, 0), kinds[kind - 1]) << kind;
  }
  ItemSet(ctx(), 117, 1);
  ItemSetStringByControlId(ctx(), 2310, u"DRAFT");
  EXPECT_EQ(Text(118, 0), u"DRAFT");
  ItemSet(ctx(), 12, 42);
  EXPECT_EQ(Text(12, 0), u"42");
}

TEST_F(ItemDisplay, NoBuffer) {
  EXPECT_EQ(ItemDisplayText(ctx(), 565, nullptr, 10), 0);
  WCHAR one[1] = {u'#'};
  EXPECT_EQ(ItemDisplayText(ctx(), 565, one, 0), 0);
  EXPECT_EQ(one[0], u'#');
}

}  // namespace
}  // namespace items_test
