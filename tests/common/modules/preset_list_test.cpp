// The preset list of the settings ini: append, find, duplicates, the
// maintenance dialog's row operations and counts the ini may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modules/modules_fixture.h"
#include "modules/preset_select.h"
#include "modules/setting_modules.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace modules_test {
namespace {

class PresetList : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    dialog_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 100, 20, dialog_, reinterpret_cast<HMENU>(2145), nullptr,
                            nullptr);
    list_ = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 30, 100, 100, dialog_, reinterpret_cast<HMENU>(2146),
                            nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    ModulesTest::TearDown();
  }

  void Put(const std::u16string& key, const std::u16string& value) {
    WritePrivateProfileStringW(kPrinterSection, key.c_str(), value.c_str(), ini_.c_str());
  }
  std::u16string Read(const std::u16string& key) { return IniGet(ini_, kPrinterSection, key.c_str()); }
  // Entries named by the list, "Count" their number; rows of the list box are the keys.
  void Names(const std::vector<std::u16string>& names) {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::u16string key = u"PresetList" + Number(static_cast<int>(i));
      Put(key, u"C:\\p" + Number(static_cast<int>(i)) + u".qst");
      Put(key + u"Name", names[i]);
      Put(key + u"Comment", u"c" + Number(static_cast<int>(i)));
      SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
    }
    Put(u"Count", Number(static_cast<int>(names.size())));
  }
  // The wParam of a posted 0x8004, -1 when none is queued.
  int Posted() {
    MSG message{};
    if (!PeekMessageW(&message, dialog_, 0x8004, 0x8004, PM_REMOVE)) return -1;
    return static_cast<int>(message.wParam);
  }

  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(PresetList, AppendFindAndDuplicates) {
  EXPECT_EQ(PresetListAppend(context_, u"C:\\a.qst", u"A", u"first"), 1);
  EXPECT_EQ(Read(u"PresetList0"), u"C:\\a.qst");
  EXPECT_EQ(Read(u"PresetList0Name"), u"A");
  EXPECT_EQ(Read(u"PresetList0Comment"), u"first");
  EXPECT_EQ(Read(u"Count"), u"1");

  Names({u"A", u"B", u"A"});
  struct Find {
    const char16_t* name;
    int preferred;
    int index;
  };
  const Find finds[] = {{u"A", -1, 0}, {u"A", 2, 2}, {u"A", 1, 0}, {u"B", -1, 1}, {u"C", -1, -1}, {u"", -1, -1}};
  for (const Find& f : finds) EXPECT_EQ(PresetFindByName(context_, f.name, f.preferred), f.index) << f.preferred;
  // A, B, A: the later of the first equal pair.
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, -1), 2);
  EXPECT_EQ(PresetSelectDuplicate(context_, dialog_, -1), 2);
  EXPECT_EQ(Posted(), 2);

  // The edit's text against every other entry: the index when above 0, else the match.
  SetWindowTextW(edit_, u"B");
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, 2), 2);
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, 0), 1);
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, 1), -1);
  SetWindowTextW(edit_, u"Z");
  EXPECT_EQ(PresetSelectDuplicate(context_, dialog_, 2), -1);
  EXPECT_EQ(Posted(), -1);
  Names({u"A", u"B", u"C"});
  EXPECT_EQ(PresetSelectDuplicate(context_, dialog_, -1), -1);
}

TEST_F(PresetList, RowOperations) {
  Names({u"Default", u"One", u"Two"});
  // Swapping moves the path, the name and the comment.
  PresetSwapRows(context_, list_, 1, 2);
  EXPECT_EQ(Read(u"PresetList1"), u"C:\\p2.qst");
  EXPECT_EQ(Read(u"PresetList1Name"), u"Two");
  EXPECT_EQ(Read(u"PresetList1Comment"), u"c2");
  EXPECT_EQ(Read(u"PresetList2"), u"C:\\p1.qst");
  EXPECT_EQ(Read(u"PresetList2Name"), u"One");
  EXPECT_EQ(Read(u"PresetList2Comment"), u"c1");

  PresetClearRowNames(context_, list_, 1, u"", u"");
  EXPECT_EQ(Read(u"PresetList1Name"), u"");
  EXPECT_EQ(Read(u"PresetList1Comment"), u"");
  EXPECT_EQ(Read(u"PresetList1"), u"C:\\p2.qst");

  // Removing keeps the entry's file; "Count" drops by one.
  const std::u16string file = u"C:\\p1.qst";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  PresetRemoveRow(context_, list_, 2);
  EXPECT_EQ(Read(u"PresetList2"), u"");
  EXPECT_EQ(Read(u"PresetList2Name"), u"");
  EXPECT_EQ(Read(u"Count"), u"2");
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);

  // A row text longer than a key names no entry: nothing written.
  const std::u16string longKey(100, u'K');
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longKey.c_str()));
  PresetRemoveRow(context_, list_, 3);
  PresetSwapRows(context_, list_, 0, 3);
  EXPECT_EQ(Read(u"Count"), u"2");
  EXPECT_EQ(Read(u"PresetList0"), u"C:\\p0.qst");

  // Reset keeps entry 0's path until an append overwrites it.
  EXPECT_EQ(PresetListReset(context_), 1);
  EXPECT_EQ(Read(u"Count"), u"0");
  EXPECT_EQ(Read(u"PresetList0"), u"C:\\p0.qst");
  EXPECT_EQ(PresetListAppend(context_, u"C:\\n.qst", u"N", u""), 1);
  EXPECT_EQ(Read(u"PresetList0"), u"C:\\n.qst");

  // Swapping two keys of the section directly.
  Put(u"KeyA", u"a");
  Put(u"KeyB", u"b");
  PresetSwapIniValues(context_, kPrinterSection, u"KeyA", u"KeyB");
  EXPECT_EQ(Read(u"KeyA"), u"b");
  EXPECT_EQ(Read(u"KeyB"), u"a");
}

TEST_F(PresetList, CountsTheIniMayHold) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 17; ++i) names.push_back(u"N" + Number(i));
  names[16] = u"N3";
  Names(names);
  // "Count" 17: scans stop at 16 (entry 16 repeats entry 3's name unseen).
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, -1), -1);
  EXPECT_EQ(PresetFindByName(context_, u"N3", 16), 3);
  Put(u"Count", u"16");
  EXPECT_EQ(PresetListAppend(context_, u"C:\\x.qst", u"X", u""), 0);
  EXPECT_EQ(Read(u"Count"), u"16");
  Put(u"Count", u"2147483648");
  EXPECT_EQ(PresetFindDuplicateName(context_, dialog_, -1), -1);
  // A count below 0 reads 0; a remove never writes one below 0.
  Put(u"Count", u"-3");
  EXPECT_EQ(PresetFindByName(context_, u"N0", -1), -1);
  PresetRemoveRow(context_, list_, 0);
  EXPECT_EQ(Read(u"Count"), u"0");
  Put(u"Count", u"-3");
  EXPECT_EQ(PresetListAppend(context_, u"C:\\y.qst", u"Y", u""), 1);
  EXPECT_EQ(Read(u"PresetList0Name"), u"Y");
  EXPECT_EQ(Read(u"Count"), u"1");
}

}  // namespace
}  // namespace modules_test
