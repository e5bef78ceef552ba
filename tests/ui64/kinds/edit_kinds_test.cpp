// The text edit of the preset page (1001) over its string item: the typed
// text kept within the item's bytes in a double-byte code page, line breaks
// stored as backslash-n, and blanks trimmed when the edit loses the focus.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"
#include "settings/item_access.h"
#include "support/ui_driver.h"
#include "zwin/machine.h"

namespace {

using zwin::test::Ui;

constexpr WORD kTextEdit = 2408;

class EditKindsTest : public kinds_test::PageTest {
 protected:
  EditKindsTest() : PageTest(1001) {}
  void SetUp() override {
    PageTest::SetUp();
    if (HasFatalFailure()) return;
    edit_ = Control(kTextEdit);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(edit_->item, nullptr);
  }
  void TearDown() override {
    if (edit_ && edit_->window) DestroyWindow(edit_->window);
    PageTest::TearDown();
  }
  void Open(DWORD style) {
    if (edit_->window) DestroyWindow(edit_->window);
    edit_->savedWindowProc = 0;
    Make(edit_, u"EDIT", ES_AUTOHSCROLL | style, 40);
    InitControl(context_, page_, edit_);
  }
  void Notify(WORD code) {
    EditOnCommand(context_, page_, edit_, WM_COMMAND, static_cast<WPARAM>(code) << 16 | edit_->controlId, 0);
  }
  std::u16string Stored() {
    WCHAR text[1025] = {};
    ItemGetString(context_, edit_->item, text, 1025);
    return text;
  }
  ControlRecord* edit_ = nullptr;
};

TEST_F(EditKindsTest, StoredTextKeepsToTheItemsBytesWithoutSplittingADoubleByteCharacter) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  Open(0);
  const int room = static_cast<int>(StorageSize(edit_->item->storage)) - 1;
  ASSERT_GT(room, 2);
  // This edit's item has no value list, so typing is not filtered: the text
  // is cut where it is stored. One byte left: the double-byte character
  // does not fit and is left out whole.
  const std::u16string ones(static_cast<size_t>(room - 1), u'a');
  SetWindowTextW(edit_->window, (ones + u"\u3042").c_str());
  Notify(EN_CHANGE);
  EXPECT_EQ(Stored(), ones);
  SetWindowTextW(edit_->window, (ones + u"bc").c_str());
  Notify(EN_CHANGE);
  EXPECT_EQ(Stored(), ones + u"b");
}

TEST_F(EditKindsTest, LineBreaksRoundTripAndBlanksAreTrimmed) {
  Open(ES_MULTILINE);
  SetWindowTextW(edit_->window, u"one\r\ntwo");
  Notify(EN_CHANGE);
  EXPECT_EQ(Stored(), u"one\\ntwo");
  SetWindowTextW(edit_->window, u"");
  EditOnUpdate(context_, page_, edit_, WM_PAINT, 0, 0);
  EXPECT_EQ(Ui::Text(edit_->window), u"one\r\ntwo");
  Open(0);
  SetWindowTextW(edit_->window, u"  name  ");
  Notify(EN_KILLFOCUS);
  EXPECT_EQ(Stored(), u"name");
  EXPECT_EQ(Ui::Text(edit_->window), u"name");
}

}  // namespace
