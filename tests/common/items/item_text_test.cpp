// Text items: text never runs past its field or the caller's buffer, is
// always terminated, and a cut never splits a double-byte character or a
// surrogate pair.
#include <gtest/gtest.h>

#include <string>

#include "items_fixture.h"
#include "zwin/machine.h"

namespace items_test {
namespace {

std::u16string Repeat(const std::u16string& unit, size_t times) {
  std::u16string s;
  for (size_t i = 0; i < times; ++i) s += unit;
  return s;
}

class ItemText : public ItemsTest {
 protected:
  std::u16string Get(WORD item, UINT chars = 1025) {
    std::u16string buffer(chars, u'#');
    if (!ItemGetString(ctx(), items_.row(item), buffer.data(), chars)) return u"<null>";
    return std::u16string(buffer.c_str());
  }
};

TEST_F(ItemText, AnsiFieldCutsAtItsSizeAndTerminates) {
  ItemRecord* row = items_.row(524);  // 65 bytes
  BYTE* field = ItemSetString(ctx(), row, Repeat(u"a", 100).c_str());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Get(524), Repeat(u"a", 64));
  EXPECT_EQ(field[64], 0);
  EXPECT_EQ(row->state & 3, 1u);
  EXPECT_EQ(ItemSetString(ctx(), row, u"short"), field);
  EXPECT_EQ(Get(524), u"short");
  // The rest of the field was cleared before the shorter text.
  EXPECT_EQ(field[6], 0);
  EXPECT_EQ(field[63], 0);
}

TEST_F(ItemText, AnsiFieldNeverKeepsHalfADoubleByteCharacter) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  // 64 bytes of text room: "a" and 40 two-byte characters cut after 31 of them.
  std::u16string text = u"a" + Repeat(u"\u3042", 40);
  ItemSetString(ctx(), items_.row(524), text.c_str());
  EXPECT_EQ(Get(524), u"a" + Repeat(u"\u3042", 31));
}

TEST_F(ItemText, WideFieldNeverKeepsHalfASurrogatePair) {
  ItemRecord* row = items_.row(1);  // dmDeviceName: 32 characters
  std::u16string pair = u"\U0001F600";
  ItemSetString(ctx(), row, (u"x" + Repeat(pair, 20)).c_str());
  EXPECT_EQ(Get(1), u"x" + Repeat(pair, 15));
  ItemSetString(ctx(), row, Repeat(pair, 20).c_str());
  EXPECT_EQ(Get(1), Repeat(pair, 15) + u"");
  std::u16string exact = Repeat(u"b", 31);
  ItemSetString(ctx(), row, exact.c_str());
  EXPECT_EQ(Get(1), exact);
}

TEST_F(ItemText, GetHonoursTheCallersBuffer) {
  ItemSetString(ctx(), items_.row(524), u"abcdefgh");
  EXPECT_EQ(Get(524, 4), u"abc");
  ItemSetString(ctx(), items_.row(1), (u"abc" + std::u16string(u"\U0001F600")).c_str());
  EXPECT_EQ(Get(1, 5), u"abc");  // the pair would not fit with the terminator
  EXPECT_EQ(Get(1, 6), u"abc\U0001F600");
  WCHAR one[1] = {u'#'};
  EXPECT_NE(ItemGetString(ctx(), items_.row(524), one, 1), nullptr);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(ItemGetString(ctx(), items_.row(524), one, 0), nullptr);
}

TEST_F(ItemText, UnterminatedFieldsStayInside) {
  // A field filled to its last byte by outside data.
  ItemRecord* ansi = items_.row(524);
  std::memset(ItemValuePtr(ctx(), ansi), 'z', StorageSize(ansi->storage));
  EXPECT_EQ(Get(524), Repeat(u"z", 65));
  ItemRecord* wide = items_.row(1);
  BYTE* field = ItemValuePtr(ctx(), wide);
  for (UINT i = 0; i < 32; ++i) {
    field[2 * i] = 'y';
    field[2 * i + 1] = 0;
  }
  EXPECT_EQ(Get(1), Repeat(u"y", 32));
}

TEST_F(ItemText, OtherTypesAndMissingArguments) {
  EXPECT_EQ(Get(12), u"wrong");
  EXPECT_EQ(Get(12, 3), u"wr");
  EXPECT_EQ(ItemSetString(ctx(), nullptr, u"x"), nullptr);
  EXPECT_EQ(ItemSetString(ctx(), items_.row(524), nullptr), nullptr);
  WCHAR buffer[8];
  EXPECT_EQ(ItemGetString(ctx(), nullptr, buffer, 8), nullptr);
}

TEST_F(ItemText, ByControlId) {
  // The watermark text edit of the text-stamp dialog.
  ASSERT_NE(ItemSetStringByControlId(ctx(), 2310, u"DRAFT"), nullptr);
  WCHAR buffer[64];
  ASSERT_NE(ItemGetStringByControlId(ctx(), 2310, buffer, 64), nullptr);
  EXPECT_EQ(std::u16string(buffer), u"DRAFT");
  EXPECT_EQ(ItemGetStringByControlId(ctx(), 1, buffer, 64), nullptr);
}

}  // namespace
}  // namespace items_test
