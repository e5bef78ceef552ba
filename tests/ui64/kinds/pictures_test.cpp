// The printer picture of the basic page (1002): its trays are hot under the
// pointer and a click chooses the tray in the tray combo, only the locked
// tray while the tray lock is on.
#include <gtest/gtest.h>

#include "model/mdl_image.h"
#include "page_fixture.h"
#include "model/mdl_cache.h"
#include "subclass/subclass.h"
#include "settings/item_access.h"
#include "zwin/gdi/user.h"

namespace {

constexpr WORD kPrinterPicture = 2067;
constexpr WORD kInputCombo = 2007;
constexpr WORD kItemSource = 13;
constexpr WORD kItemTrayLock = 10419;
constexpr WORD kItemLockedTray = 1202;
// Points of the picture (client coordinates) on two hot spots, and off them.
constexpr POINT kTray1{50, 65};
constexpr POINT kBypass{135, 50};
constexpr POINT kNowhere{5, 5};
constexpr WORD kMirroredPicture = 3203;
constexpr POINT kBypassMirrored{10, 50};

LPARAM Point(POINT p) {
  return static_cast<LPARAM>(static_cast<WORD>(p.x) | static_cast<DWORD>(static_cast<WORD>(p.y)) << 16);
}

class PicturesTest : public kinds_test::PageTest {
 protected:
  PicturesTest() : PageTest(1002) {}
  void SetUp() override {
    PageTest::SetUp();
    if (HasFatalFailure()) return;
    picture_ = Control(kPrinterPicture);
    combo_ = Control(kInputCombo);
    ASSERT_NE(picture_, nullptr);
    ASSERT_NE(combo_, nullptr);
    Make(combo_, u"COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    MoveWindow(combo_->window, 200, 0, 160, 80, FALSE);
    InitControl(context_, page_, combo_);
    // Rows the tray module would fill, should the combo have none: the trays'
    // shown values.
    if (SendMessageW(combo_->window, CB_GETCOUNT, 0, 0) == 0) {
      for (LPARAM tray = 1; tray <= 7; ++tray) {
        LRESULT row = SendMessageW(combo_->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"tray"));
        SendMessageW(combo_->window, CB_SETITEMDATA, static_cast<WPARAM>(row), tray);
      }
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Make(picture_, u"STATIC", SS_NOTIFY, 123);
    MoveWindow(picture_->window, 0, 0, 147, 123, FALSE);
    InitControl(context_, page_, picture_);
  }
  // A left-button release on the picture at a client point.
  void ClickAt(POINT at) {
    SendMessageW(picture_->window, WM_LBUTTONUP, 0, Point(at));
  }
  LRESULT HoverAt(POINT at) {
    ClientToScreen(picture_->window, &at);
    return SendMessageW(picture_->window, WM_NCHITTEST, 0, Point(at));
  }
  ULONGLONG Source() { return ItemGetUi(context_, kItemSource, nullptr); }

  ControlRecord* picture_ = nullptr;
  ControlRecord* combo_ = nullptr;
};

// The page's tray combo binds the Identity the sample gives it: the tray
// item's values and rows, while item 13 keeps its own descriptor (command
// and rules) for every reader by item.
TEST_F(PicturesTest, TrayComboSharesTheTrayDescription) {
  ASSERT_NE(combo_->optionNode, nullptr);
  const ItemDescriptor* own = MdlFindDescriptor(13, context_);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, combo_->optionNode);
  EXPECT_EQ(combo_->optionNode->values, own->values);
  EXPECT_EQ(combo_->optionNode->item, 13);
  EXPECT_NE(own->commands, nullptr);
  EXPECT_NE(own->exclusive, nullptr);
  const auto* first = static_cast<const OptionEntry*>(own->values);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SendMessageW(combo_->window, CB_GETITEMDATA, 0, 0), static_cast<LRESULT>(first->optionId));
}

TEST_F(PicturesTest, TraysAreHotAndTheirTooltipIsTheTray) {
  ASSERT_NE(context_->workArea->handCursor, nullptr);
  EXPECT_EQ(HoverAt(kTray1), HTCLIENT);
  EXPECT_EQ(GetCursor(), context_->workArea->handCursor);
  EXPECT_EQ(picture_->textIds[1], 2u);
  HoverAt(kNowhere);
  EXPECT_NE(GetCursor(), context_->workArea->handCursor);
  EXPECT_EQ(picture_->textIds[1], 0u);
  // A disabled tray combo makes no tray hot.
  EnableWindow(combo_->window, FALSE);
  HoverAt(kTray1);
  EXPECT_NE(GetCursor(), context_->workArea->handCursor);
}

TEST_F(PicturesTest, ClickChoosesTheTrayOnlyTheLockedOneUnderTheLock) {
  ClickAt(kBypass);
  EXPECT_EQ(Source(), 4u);
  ClickAt(kTray1);
  EXPECT_EQ(Source(), 2u);
  ClickAt(kNowhere);
  EXPECT_EQ(Source(), 2u);
  // Locked to tray 1: the bypass is not taken, tray 1 is.
  ItemRecord* source = ItemFind(context_, kItemSource);
  ASSERT_NE(source, nullptr);
  ItemSet(context_, kItemLockedTray, ItemUiToRaw(context_, source, 2));
  ItemSetUi(context_, kItemTrayLock, 1);
  ClickAt(kBypass);
  EXPECT_EQ(Source(), 2u);
  ItemSet(context_, kItemLockedTray, ItemUiToRaw(context_, source, 4));
  ClickAt(kBypass);
  EXPECT_EQ(Source(), 4u);
  ClickAt(kTray1);
  EXPECT_EQ(Source(), 4u);
}

// A label lying over the picture takes the pointer there: the tray under it
// is not hot. A frame around the whole picture lies behind it.
TEST_F(PicturesTest, LabelOverThePictureTakesThePointerAFrameAroundItDoesNot) {
  HWND frame = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 190, 150, owner_,
                               nullptr, nullptr, nullptr);
  EXPECT_EQ(HoverAt(kTray1), HTCLIENT);
  EXPECT_EQ(GetCursor(), context_->workArea->handCursor);
  HoverAt(kNowhere);
  HWND label = CreateWindowExW(0, u"STATIC", u"label", WS_CHILD | WS_VISIBLE, kTray1.x - 5, kTray1.y - 5, 20, 20,
                               owner_, nullptr, nullptr, nullptr);
  HoverAt(kTray1);
  EXPECT_NE(GetCursor(), context_->workArea->handCursor);
  ShowWindow(label, SW_HIDE);
  HoverAt(kTray1);
  EXPECT_EQ(GetCursor(), context_->workArea->handCursor);
  DestroyWindow(label);
  DestroyWindow(frame);
}

// A frame (a group box that is no control of the page) lies behind the
// picture only when it wholly holds the picture; one that holds only part
// of it takes the pointer where it lies over the picture.
TEST_F(PicturesTest, FrameTakesThePointerOnlyWhenItDoesNotHoldThePicture) {
  struct Case {
    RECT frame;  // in the page's client area; the picture is 0, 0, 147, 123
    bool shown;
    bool hot;  // at tray 1 (50, 65)
  } cases[] = {
      {{0, 0, 190, 150}, true, true},      // round the whole picture
      {{0, 0, 147, 123}, true, true},      // exactly the picture's place
      {{40, 55, 200, 200}, true, false},   // over its lower right part
      {{-10, -10, 100, 100}, true, false}, // over its upper left part
      {{40, 55, 200, 200}, false, true},   // hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top << " " << c.shown);
    HWND frame = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | (c.shown ? WS_VISIBLE : 0u) | BS_GROUPBOX,
                                 c.frame.left, c.frame.top, c.frame.right - c.frame.left,
                                 c.frame.bottom - c.frame.top, owner_, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HoverAt(kNowhere);
    HoverAt(kTray1);
    EXPECT_EQ(GetCursor() == context_->workArea->handCursor, c.hot);
    DestroyWindow(frame);
  }
}

// The mirrored printer picture is measured from its right edge: the bypass
// lies at its left, where the plain picture has no spot.
TEST_F(PicturesTest, MirroredPictureHitsFromItsRightEdge) {
  ControlRecord* mirrored = Control(kMirroredPicture);
  ASSERT_NE(mirrored, nullptr);
  Make(mirrored, u"STATIC", SS_NOTIFY, 123);
  MoveWindow(mirrored->window, 0, 0, 147, 123, FALSE);
  InitControl(context_, page_, mirrored);
  POINT at = kBypassMirrored;
  ClientToScreen(mirrored->window, &at);
  EXPECT_EQ(SendMessageW(mirrored->window, WM_NCHITTEST, 0, Point(at)), HTCLIENT);
  EXPECT_EQ(GetCursor(), context_->workArea->handCursor);
  EXPECT_EQ(mirrored->textIds[1], 4u);
  SendMessageW(mirrored->window, WM_LBUTTONUP, 0, Point(kTray1));
  EXPECT_EQ(Source(), 2u);
  SendMessageW(mirrored->window, WM_LBUTTONUP, 0, Point(kBypassMirrored));
  EXPECT_EQ(Source(), 4u);
  ClickAt(kTray1);
  EXPECT_EQ(Source(), 2u);
  ClickAt(kBypassMirrored);
  EXPECT_EQ(Source(), 2u);
}

}  // namespace

namespace {

// The indicator icon beside a control on the edit page (1003).
class IndicatorTest : public kinds_test::PageTest {
 protected:
  IndicatorTest() : PageTest(1003) {}
};

TEST_F(IndicatorTest, ExplainsALockedControlByItsLockTextElseWhyItIsDisabled) {
  ControlRecord* duplex = Control(2086);
  ASSERT_NE(duplex, nullptr);
  Make(duplex, u"BUTTON", BS_AUTOCHECKBOX, 16);
  HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 170, 0, 16, 16, owner_, nullptr,
                              nullptr, nullptr);
  SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(duplex));
  SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IndicatorWindowProc));
  duplex->textIds[2] = 2;  // "Tray 1"
  duplex->lockWord = 4;    // "Bypass tray"
  struct Case {
    DWORD lockBits;
    const char16_t* text;
  };
  for (const Case& c : {Case{0, u"Tray 1"}, Case{1, u"Bypass tray"}}) {
    duplex->lockBits = c.lockBits;
    zwin::test::ClearMessageBoxes();
    zwin::test::QueueMessageBoxAnswer(IDOK);
    SendMessageW(icon, WM_LBUTTONUP, 0, 0);
    std::vector<zwin::test::MessageBoxRecord> boxes = zwin::test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].style & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(boxes[0].owner, duplex->window);
  }
  duplex->lockBits = 0;
  DestroyWindow(icon);
}

}  // namespace

namespace {

// The orientation picture of the preset page (1001) links to the identifier
// of the orientation radio group: a click chooses the next radio, wrapping.
class LinkedPictureTest : public kinds_test::PageTest {
 protected:
  LinkedPictureTest() : PageTest(1001) {}
};

TEST_F(LinkedPictureTest, ClickSelectsTheNextMemberOfTheGroupWrapping) {
  ControlRecord* picture = Control(2025);
  ControlRecord* portrait = Control(2026);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(portrait->item, nullptr);
  Make(picture, u"STATIC", SS_NOTIFY, 60);
  InitControl(context_, page_, picture);
  SetControlUi(context_, portrait, 2026);
  SendMessageW(picture->window, WM_LBUTTONUP, 0, Point(POINT{10, 10}));
  EXPECT_EQ(ControlUi(context_, portrait), 2027u);
  SendMessageW(picture->window, WM_LBUTTONUP, 0, Point(POINT{10, 10}));
  EXPECT_EQ(ControlUi(context_, portrait), 2026u);
  // A disabled member is passed over: the group has no other, nothing moves.
  Control(2027)->state |= 0x4;
  SendMessageW(picture->window, WM_LBUTTONUP, 0, Point(POINT{10, 10}));
  EXPECT_EQ(ControlUi(context_, portrait), 2026u);
  Control(2027)->state &= static_cast<WORD>(~0xC);
}

}  // namespace
