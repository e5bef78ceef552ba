// Capability value and name lists: allowed values through a swapped PJL
// command table, offered options of small models, name slots.
#include <cstring>
#include <string>
#include <vector>

#include "settings/allowed_values_test_hooks.h"
#include "api/cap_handlers.h"
#include "lists/cap_lists.h"
#include "model_fixture.h"
#include "settings/allowed_values.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "zwin/machine.h"
#include "zwin/text.h"

namespace exc_api_test {
namespace {

// A PJL command table of one command with the given raw values.
class PjlTable {
 public:
  // Installs a one-command table for the given item with the given raw values. The row points into
  // list_, and list_ points into values_, so all values are pushed before list_ takes the data
  // pointer, and the object must outlive every call that reads the table.
  PjlTable(WORD item, std::vector<LONGLONG> raws) {
    for (LONGLONG raw : raws) values_.push_back({0, raw, "V", 0, nullptr, nullptr, 0});
    list_ = {values_.size(), values_.data()};
    row_ = {item, 0, 1, PJLUSE_JOB, PJLKIND_NAMED, "CMD", nullptr, &list_, nullptr};
    zelm::test::SetPjlCommandTable(&row_, 1);
  }
  // Puts back an empty table when the object goes away.
  ~PjlTable() { zelm::test::SetPjlCommandTable(nullptr, 0); }

 private:
  std::vector<PjlCommandValue> values_;
  PjlValueList list_{};
  PjlCommandDef row_{};
};

class ListsTest : public ModelTest {
 protected:
  void TearDown() override {
    // Clears the table before the model fixture tears down, so no later test reads a table that
    // points into destroyed objects.
    zelm::test::SetPjlCommandTable(nullptr, 0);
    ModelTest::TearDown();
  }
  std::u16string Load(UINT id) {
    // The buffer starts zeroed, so the result ends at a terminator even if nothing is loaded into
    // it.
    std::vector<WCHAR> text(1025, 0);
    DrvLoadString(ctx_, id, text.data(), 1025, TRUE);
    return text.data();
  }
  // Narrows each character by truncation, which is faithful only for text below U+0100.
  static std::string Ansi(const std::u16string& text) { return std::string(text.begin(), text.end()); }
};

TEST_F(ListsTest, OutputTrays) {
  struct Case {
    std::vector<LONGLONG> allowed;
    std::vector<int> answer;
  } const cases[] = {
      {{44}, {0}},                // one real tray: the leading 0 alone
      {{44, 45}, {0, 44, 45}},    // two: 0 and both
      {{0, 44, 45}, {0, 44, 45}}, // 0 among them is not listed twice
      {{0, 44}, {0}},
  };
  // A lone real tray lists only the leading 0, and a 0 among the allowed values is not listed
  // twice: {0, 44} gives {0} alone, while {44, 45} gives {0, 44, 45}. The -9 in the extra slot
  // shows nothing is written past the count.
  for (const Case& c : cases) {
    PjlTable table(53, c.allowed);
    const int count = DrvCapOutputTrayIDValues(ctx_, 6, nullptr);
    ASSERT_EQ(count, static_cast<int>(c.answer.size()));
    std::vector<int> out(static_cast<size_t>(count) + 1, -9);
    EXPECT_EQ(DrvCapOutputTrayIDValues(ctx_, 6, out.data()), count);
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + count), c.answer);
    EXPECT_EQ(out[static_cast<size_t>(count)], -9);
  }
  {
    PjlTable none(53, {});
    // An empty value list gives a count of 0, not a failure.
    EXPECT_EQ(DrvCapOutputTrayIDValues(ctx_, 6, nullptr), 0);
  }
  // No memory for the list: a failure, never a count with entries unwritten.
  PjlTable two(53, {44, 45});
  std::vector<int> out(3, -9);
  // With the allocation failing, the call returns -1.
  zwin::test::FailAllocations(1, true);
  EXPECT_EQ(DrvCapOutputTrayIDValues(ctx_, 6, out.data()), -1);
  zwin::test::StopFailingAllocations();
}

// Walkers of a test: values {1, 2}, names "one", "two" (or a third name).
int g_names = 2;
int TwoValues(SettingsContext*, WORD* out, WORD) {
  if (out) {
    out[0] = 1;
    out[1] = 2;
  }
  return 2;
}
int Names(SettingsContext*, WCHAR* out, int width, WORD) {
  const char16_t* names[] = {u"one", u"two", u"three"};
  // Each name goes into a slot width characters apart and is cut to fit, terminator included.
  for (int i = 0; out && i < g_names; ++i) lstrcpynW(out + i * width, names[i], width);
  return g_names;
}

TEST_F(ListsTest, AllowedNamesByValue) {
  // The slots follow the table's order (2, 9, 1): 2 and 1 take the walker names "two" and "one".
  // Value 9 has no walker value, so its slot takes string 204.
  PjlTable table(54, {2, 9, 1});
  g_names = 2;
  const int count = DrvCapAllowedValueNames(ctx_, 5, nullptr, 54, 64, TwoValues, Names);
  ASSERT_EQ(count, 3);
  std::vector<char> out(3 * 64, 'x');
  EXPECT_EQ(DrvCapAllowedValueNames(ctx_, 5, out.data(), 54, 64, TwoValues, Names), 3);
  EXPECT_STREQ(out.data(), "two");
  EXPECT_EQ(std::string(out.data() + 64), Ansi(Load(204)));  // no walker value 9
  EXPECT_STREQ(out.data() + 128, "one");
  // Values and names that do not count alike fail the list.
  g_names = 3;
  // Three names against two values gives -1. An empty table also gives -1, unlike the tray list,
  // which gives 0.
  EXPECT_EQ(DrvCapAllowedValueNames(ctx_, 5, out.data(), 54, 64, TwoValues, Names), -1);
  g_names = 2;
  PjlTable none(54, {});
  EXPECT_EQ(DrvCapAllowedValueNames(ctx_, 5, nullptr, 54, 64, TwoValues, Names), -1);
}

TEST_F(ListsTest, NameSlotsAreCutAndTerminated) {
  const std::u16string longName(300, u'n');
  for (int width : {24, 64, 260}) {
    std::vector<char> slot(static_cast<size_t>(width) + 1, 'x');
    // The 300-character name is cut to width-1 characters plus a terminator, and the byte at index
    // width is left untouched.
    ASSERT_EQ(DrvNameToSlot(longName.c_str(), slot.data(), width), 1);
    EXPECT_EQ(strlen(slot.data()), static_cast<size_t>(width - 1)) << width;
    EXPECT_EQ(slot[static_cast<size_t>(width)], 'x');
    ASSERT_EQ(DrvNameToSlot(u"short", slot.data(), width), 1);
    EXPECT_STREQ(slot.data(), "short");
  }
  // A name of exactly the width keeps its terminator.
  char exact[4];
  ASSERT_EQ(DrvNameToSlot(u"abcd", exact, 4), 1);
  EXPECT_STREQ(exact, "abc");
  // Double-byte names are cut before a character, not inside it.
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  zwin::SetMachineProfile(p);
  char dbcs[6];
  // Each character takes two bytes in code page 932. A 6-byte slot holds two characters and a
  // terminator, and a 7-byte slot holds all three.
  ASSERT_EQ(DrvNameToSlot(u"\u65e5\u672c\u8a9e", dbcs, 6), 1);
  EXPECT_EQ(strlen(dbcs), 4u);
  char fits[7];
  ASSERT_EQ(DrvNameToSlot(u"\u65e5\u672c\u8a9e", fits, 7), 1);
  EXPECT_EQ(strlen(fits), 6u);
}

TEST_F(ListsTest, OptionWalkers) {
  const std::string id = IdentName(227);
  // Option 2672 hidden, 2673 disabled.
  UseModel(PickOneItem(227, {2669, 2670, 2672, 2673}) + "*Item 1=LoadShareRules: { { " + OptionName(227, 2672) +
           " Yes NULL NULL } { " + OptionName(227, 2673) + " NULL Yes NULL } }\n*Exclusive: { { " + id +
           " NULL NULL LoadShareRules NULL NULL NULL NULL } }\n");
  WORD words[8] = {};
  // Mode 0 lists all four options and mode 1 lists two, for both values and names.
  EXPECT_EQ(DrvItemOptionApiValues(ctx_, words, 227, 0), 4);
  EXPECT_EQ(words[2], 16);
  EXPECT_EQ(DrvItemOptionApiValues(ctx_, words, 227, 1), 2);
  EXPECT_EQ(words[1], 1);
  WCHAR names[8 * 64] = {};
  EXPECT_EQ(DrvItemOptionNames(ctx_, names, 64, 227, 1), 2);
  EXPECT_EQ(DrvItemOptionNames(ctx_, names, 64, 227, 0), 4);
  int offered[8] = {};
  // The offered values leave out the hidden option but keep the disabled one.
  EXPECT_EQ(DrvItemOfferedApiValues(ctx_, offered, 227), 3);  // the disabled one stays
  EXPECT_EQ(offered[2], 17);
  // Not a PickOne item, or not described: -1.
  UseModel(BooleanItem(530));
  // A boolean item, or an item the model does not describe, gives -1 from all three walkers.
  EXPECT_EQ(DrvItemOptionApiValues(ctx_, nullptr, 530, 0), -1);
  EXPECT_EQ(DrvItemOptionNames(ctx_, nullptr, 64, 227, 0), -1);
  EXPECT_EQ(DrvItemOfferedApiValues(ctx_, nullptr, 227), -1);
}

TEST_F(ListsTest, OfferedNamesByRadioTable) {
  UseModel(PickOneItem(227, {2669, 2670, 2672}) + PickOneItem(128, {2633, 2634}));
  // In mode 0 each option is named through the radio string table; the first and third options
  // both load string 92.
  ASSERT_EQ(DrvCapOfferedValueNames(ctx_, 0, nullptr, 227, 64, 0), 3);
  std::vector<char> out(3 * 64, 'x');
  EXPECT_EQ(DrvCapOfferedValueNames(ctx_, 0, out.data(), 227, 64, 0), 3);
  EXPECT_EQ(std::string(out.data()), Ansi(Load(92)));
  EXPECT_EQ(std::string(out.data() + 64), Ansi(Load(13471)));
  EXPECT_EQ(std::string(out.data() + 128), Ansi(Load(92)));
  // Radio ids the table does not know leave their slots empty.
  std::vector<char> unknown(2 * 64, 'x');
  // Item 128's options are not in the table, so their slots come back as empty strings.
  EXPECT_EQ(DrvCapOfferedValueNames(ctx_, 0, unknown.data(), 128, 64, 0), 2);
  EXPECT_EQ(unknown[0], 0);
  EXPECT_EQ(unknown[64], 0);
  // Mode 1 names by the mapped string itself; other modes fail.
  EXPECT_EQ(DrvCapOfferedValueNames(ctx_, 0, unknown.data(), 128, 64, 1), 2);
  EXPECT_EQ(std::string(unknown.data()), Ansi(Load(2633)));
  EXPECT_EQ(DrvCapOfferedValueNames(ctx_, 0, unknown.data(), 128, 64, 2), -1);
}

TEST_F(ListsTest, RadioStringTable) {
  // The table ends with a control of 0 at kDrvRadioStringRowCount, and every earlier row has both
  // a control and a string.
  EXPECT_EQ(DrvRadioStringTable[kDrvRadioStringRowCount].control, 0);
  for (int i = 0; i < kDrvRadioStringRowCount; ++i) {
    EXPECT_NE(DrvRadioStringTable[i].control, 0) << i;
    EXPECT_NE(DrvRadioStringTable[i].string, 0) << i;
  }
  EXPECT_EQ(DrvRadioStringTable[0].control, 2284);
  EXPECT_EQ(DrvRadioStringTable[33].string, 92);  // 2672
  EXPECT_EQ(DrvRadioStringTable[56].control, 3228);
}

TEST_F(ListsTest, EmulationOfAProfileWithoutIt) {
  const ULONG_PTR saved = ctx_->profile->subModelCode;
  // The profile is shared with the fixture, so the sub-model code is put back after the check.
  ctx_->profile->subModelCode = 1;
  EXPECT_EQ(ZELMDrvGetCaps(handle_, 45, nullptr), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_NOT_OFFERED);
  ctx_->profile->subModelCode = saved;
}

TEST_F(ListsTest, FailuresTurnedIntoNotOffered) {
  UseModel("");
  PjlTable staples(121, {50});
  // The staple values come from the PJL table alone, while the undescribed item gives -1 for its
  // offered values. The list capabilities and the caps 277 to 279 read through the export report 0
  // rather than fail.
  ASSERT_EQ(DrvCapStapleTypeValues(ctx_, 40, nullptr), 1);
  EXPECT_EQ(DrvItemOfferedApiValues(ctx_, nullptr, 121), -1);
  EXPECT_EQ(DrvCapStapleTypeList(ctx_, 66, nullptr), 0);
  EXPECT_EQ(DrvCapPunchTypeList(ctx_, 67, nullptr), 0);  // no punch values at all
  EXPECT_EQ(DrvCapFunc2SelectEdgeCornerEnabled(ctx_, 108, nullptr), 0);
  EXPECT_EQ(DrvCapCornerPosiList(ctx_, 109, nullptr), 0);
  for (int id : {277, 278, 279}) EXPECT_EQ(ZELMDrvGetCaps(handle_, id, nullptr), 0) << id;
}

}  // namespace
}  // namespace exc_api_test
