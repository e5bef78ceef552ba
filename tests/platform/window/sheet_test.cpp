// Property sheets and the common property-sheet UI, as message logs of the
// pages' procedures, driven as a person drives them.
#include <algorithm>
#include <functional>
#include <map>

#include "support/window_png.h"
#include "window_fixture.h"
#include "zwin/commctrl.h"
#include "zwin/gdi/user.h"
#include "zwin/dialogs.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/sheets.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// What each page answers, by its template id, and the log of what it saw.
struct Pages {
  // When null, Proc records nothing. The fixture points it at its own vector for each test and
  // sets it back to null in TearDown.
  static inline std::vector<std::string>* log = nullptr;
  // Holds, per template id, the value a page stores as its PSN_APPLY result; ids not in the map
  // answer 0, which accepts the apply.
  static inline std::map<int, LRESULT> applyAnswer;
  // Holds, per template id, the PSN_KILLACTIVE answer; TRUE there is what keeps the sheet on that
  // page in OkAppliesOnlyMadePagesAndKillActiveKeepsThePage.
  static inline std::map<int, BOOL> keepOnKillActive;
  // Becomes the PSN_QUERYCANCEL answer as 1 or 0; with 1 the sheet stays open after Escape, as
  // CancelQueriesThenResetsMadePages expects.
  static inline bool refuseCancel = false;
  // Runs after the INIT line is logged, with the page and its template id, so a test can change
  // the sheet around a freshly made page.
  static inline std::function<void(HWND page, int id)> onInit;
  // Runs when a page receives WM_APP, which lets a test run code from inside the sheet's own
  // message handling.
  static inline std::function<void(HWND page)> onApp;

  // Reads back the template id that WM_INITDIALOG stored in DWLP_USER, so the value names the page
  // only after that message.
  static int Id(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, DWLP_USER)); }

  // Turns notification codes into the words the expected logs use; any other code is logged as its
  // signed decimal value.
  static std::string Code(UINT code) {
    switch (code) {
      case PSN_SETACTIVE: return "SETACTIVE";
      case PSN_KILLACTIVE: return "KILLACTIVE";
      case PSN_APPLY: return "APPLY";
      case PSN_RESET: return "RESET";
      case PSN_HELP: return "HELP";
      case PSN_QUERYCANCEL: return "QUERYCANCEL";
      default: return std::to_string(static_cast<int>(code));
    }
  }

  // Shared dialog procedure of every page; each message it handles becomes a line "id:WORD" that
  // the tests compare exactly and in order.
  static INT_PTR CALLBACK Proc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_INITDIALOG: {
        // For a sheet page the WM_INITDIALOG lParam is the page's PROPSHEETPAGEW; pszTemplate
        // holds the number packed by MAKEINTRESOURCEW, so casting it back yields e.g. 500.
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
        int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
        // Later messages do not carry the page record, so the id is kept on the window for Id to
        // find.
        SetWindowLongPtrW(page, DWLP_USER, id);
        // Page(501) with the default lParam logs "501:INIT lParam=7"; the nine-tab test passes
        // each tab's index here instead.
        if (log) log->push_back(std::to_string(id) + ":INIT lParam=" + std::to_string(psp->lParam));
        if (onInit) onInit(page, id);
        // Returning TRUE from WM_INITDIALOG lets the dialog manager set the default focus.
        return TRUE;
      }
      case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
        int id = Id(page);
        std::string line = std::to_string(id) + ":" + Code(n->hdr.code);
        // On PSN_APPLY, the PSHNOTIFY lParam tells OK (nonzero, " ok") from Apply Now (zero, "
        // apply").
        if (n->hdr.code == PSN_APPLY) line += n->lParam ? " ok" : " apply";
        if (log) log->push_back(line);
        // Zero is the accepting answer for every notification: the apply succeeds, the page may be
        // left, and cancel is allowed.
        LRESULT answer = 0;
        if (n->hdr.code == PSN_APPLY && applyAnswer.count(id)) answer = applyAnswer[id];
        if (n->hdr.code == PSN_KILLACTIVE && keepOnKillActive.count(id)) answer = keepOnKillActive[id];
        if (n->hdr.code == PSN_QUERYCANCEL) answer = refuseCancel;
        // A dialog procedure returns a notification's result through DWLP_MSGRESULT; the TRUE
        // below tells the dialog manager to use the stored value.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
        return TRUE;
      }
      case WM_APP:
        if (onApp) onApp(page);
        return TRUE;
      case WM_COMMAND:
        // The control id comes from the low word of wParam, e.g. "500:COMMAND 11111"; this shows
        // which button clicks the sheet passes on to the current page.
        if (log) log->push_back(std::to_string(Id(page)) + ":COMMAND " + std::to_string(LOWORD(wp)));
        return TRUE;
      default:
        // FALSE hands every other message to default dialog handling.
        return FALSE;
    }
  }
};

// Tests first queue steps with ui_->Then and only then call Run or PropertySheetW. The steps
// receive the sheet's handle while that modal call is showing it, and each step's clicks are seen
// by the next one.
class SheetTest : public WindowTest {
 protected:
  // Pages keeps static state that outlives a test, so every answer and hook is reset here;
  // leftovers would change the next test's log.
  void SetUp() override {
    WindowTest::SetUp();
    Pages::log = &log;
    Pages::applyAnswer.clear();
    Pages::keepOnKillActive.clear();
    Pages::refuseCancel = false;
    Pages::onInit = nullptr;
    Pages::onApp = nullptr;
  }
  // Log and hooks are cleared before the base teardown, so no later callback can reach the
  // fixture's log vector after the test ends.
  void TearDown() override {
    Pages::log = nullptr;
    Pages::onInit = nullptr;
    Pages::onApp = nullptr;
    WindowTest::TearDown();
  }

  // Every page has PSP_HASHELP, is loaded from the Dialogs() module and uses Pages::Proc; the
  // default lParam 7 appears in each INIT line.
  PROPSHEETPAGEW Page(int id, LPARAM lParam = 7) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = reinterpret_cast<HINSTANCE>(Dialogs());
    p.pszTemplate = MAKEINTRESOURCEW(id);
    p.pfnDlgProc = Pages::Proc;
    p.lParam = lParam;
    return p;
  }

  // Always offers templates 500 and 501, in that order. start indexes the first page shown: 1
  // opens on 501. The tests expect 1 after OK or after a completed apply, 0 after Cancel, and -1
  // for bad input.
  INT_PTR Run(DWORD flags = PSH_PROPSHEETPAGE, UINT start = 0, HWND parent = nullptr) {
    pages_[0] = Page(500);
    pages_[1] = Page(501);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.hwndParent = parent;
    h.hInstance = reinterpret_cast<HINSTANCE>(Dialogs());
    h.pszCaption = u"Printer";
    h.nPages = 2;
    h.nStartPage = start;
    h.ppsp = pages_;
    return PropertySheetW(&h);
  }

  // Clicks the centre of the harness-reported tab rectangle: left 10, right 70, top 2, bottom 22
  // give (40,12). A failed ASSERT returns before clicking.
  static void ClickTab(Ui& ui, HWND sheet, int index) {
    RECT r{};
    ASSERT_TRUE(zwin::test::SheetTabRect(sheet, index, &r));
    ui.ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  // Both Pages::log and Provider::log point at this vector during a test.
  std::vector<std::string> log;
  PROPSHEETPAGEW pages_[2];
};

using Lines = std::vector<std::string>;

// Through void (*)(): the cast GCC accepts between function types.
template <typename F>
F Bind(HMODULE h, const char* name) {
  // A missing export yields null, which every caller checks with ASSERT_NE or ASSERT_TRUE before
  // calling.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

// Only the start page is made at first, so with start 1 template 500 is made only when its tab is
// clicked. OK first sends KILLACTIVE to the current page, then APPLY to every made page in page
// order.
TEST_F(SheetTest, StartPageFirstThenAPageChangeThenOkAppliesMadePagesInOrder) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(log, (Lines{"501:INIT lParam=7", "501:SETACTIVE"}));
    EXPECT_EQ(Ui::Text(sheet), u"Printer");
    EXPECT_NE(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
    // Help stays absent without PSH_HASHELP in the header, although each page sets PSP_HASHELP;
    // HelpButtonAndTitles shows it with the flag.
    EXPECT_EQ(GetDlgItem(sheet, IDHELP), nullptr);
    // Apply Now exists but stays disabled until a page reports a change.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(GetParent(page), sheet);
    EXPECT_EQ(Pages::Id(page), 501);
    // Clearing here leaves only the messages caused by the click for the next step to check.
    log.clear();
    ClickTab(ui, sheet, 0);
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    // Switching deactivates the old page first, then makes the new page and activates it.
    EXPECT_EQ(log, (Lines{"501:KILLACTIVE", "500:INIT lParam=7", "500:SETACTIVE"}));
    log.clear();
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(Run(PSH_PROPSHEETPAGE, 1), 1);
  EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY ok", "501:APPLY ok"}));
}

// Page 500 answers TRUE to KILLACTIVE, so the click on tab 1 is refused: only KILLACTIVE is
// logged, the selection stays 0, and 501 is never made. OK therefore applies 500 alone.
TEST_F(SheetTest, OkAppliesOnlyMadePagesAndKillActiveKeepsThePage) {
  Pages::keepOnKillActive[500] = TRUE;
  ui_->Then([&](Ui& ui, HWND sheet) {
    log.clear();
    ClickTab(ui, sheet, 1);  // the page keeps itself
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(log, (Lines{"500:KILLACTIVE"}));
    EXPECT_EQ(SendMessageW(GetDlgItem(sheet, IDC_SHEET_TAB), TCM_GETCURSEL, 0, 0), 0);
    Pages::keepOnKillActive.clear();
    log.clear();
    // Enter presses the default button, which is OK here, as the final result 1 and the APPLY ok
    // line show.
    ui.Key(VK_RETURN);  // the default button
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY ok"}));
}

TEST_F(SheetTest, InvalidAnswersStopTheApply) {
  // The first two steps visit tab 1 and come back, so that page 501 exists and receives APPLY.
  Pages::applyAnswer[501] = PSNRET_INVALID_NOCHANGEPAGE;
  ui_->Then([&](Ui& ui, HWND sheet) { ClickTab(ui, sheet, 1); });
  ui_->Then([&](Ui& ui, HWND sheet) { ClickTab(ui, sheet, 0); });
  ui_->Then([&](Ui& ui, HWND sheet) {
    log.clear();
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    // Still open, still on the first page.
    EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY ok", "501:APPLY ok"}));
    // PSNRET_INVALID_NOCHANGEPAGE stops OK from closing the sheet and leaves the current page
    // where it was.
    EXPECT_EQ(Pages::Id(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))), 500);
    // PSNRET_INVALID moves to the page that refused.
    Pages::applyAnswer[501] = PSNRET_INVALID;
    log.clear();
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    // After refusing, page 501 is activated, and PSM_GETCURRENTPAGEHWND then names it.
    EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY ok", "501:APPLY ok", "501:SETACTIVE"}));
    EXPECT_EQ(Pages::Id(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))), 501);
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  // No apply ever succeeded, so Cancel gives 0.
  EXPECT_EQ(Run(), 0);
}

TEST_F(SheetTest, APicturedSheetLeavesNoObjectOpenOnceClosed) {
  // Counting before and after the run checks that the sheet, and the picture taken of it, release
  // every GDI object they make.
  unsigned before = zwin::test::OpenGdiObjectCount();
  std::string path;
  ui_->Then([&](Ui& ui, HWND sheet) {
    path = zwin::test::SaveWindowPng(sheet, "sheet_page");
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(path.find(".png"), std::string::npos) << path;
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
}

// The sheet names its tab control, and the page fills that control's
// display area: the control's rectangle is the page's made larger.
TEST_F(SheetTest, TabControlIsNamedAndFramesThePage) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    // The tab control's handle comes from PSM_GETTABCONTROL, not from its dialog id.
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(GetParent(tabs), sheet);
    RECT page{}, frame{};
    GetWindowRect(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), &page);
    GetWindowRect(tabs, &frame);
    // With TRUE, TCM_ADJUSTRECT grows a display rectangle into the whole control rectangle, so
    // equality means the page fills the display area exactly.
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.left, frame.left);
    EXPECT_EQ(page.top, frame.top);
    EXPECT_EQ(page.right, frame.right);
    EXPECT_EQ(page.bottom, frame.bottom);
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(Run(), 0);
}

// Escape asks the current page through QUERYCANCEL, and the refusal keeps the sheet open. The
// posted WM_CLOSE asks again; once allowed, RESET goes only to made pages, so 501 gets none.
TEST_F(SheetTest, CancelQueriesThenResetsMadePages) {
  Pages::refuseCancel = true;
  ui_->Then([&](Ui& ui, HWND) {
    log.clear();
    ui.Key(VK_ESCAPE);
  });
  ui_->Then([&](Ui&, HWND sheet) {
    EXPECT_EQ(log, (Lines{"500:QUERYCANCEL"}));
    EXPECT_TRUE(IsWindowVisible(sheet));
    Pages::refuseCancel = false;
    log.clear();
    PostMessageW(sheet, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(log, (Lines{"500:QUERYCANCEL", "500:RESET"}));
}

// PSM_CHANGED enables Apply Now and PSM_UNCHANGED disables it again for this only changed page.
// Clicking Apply sends KILLACTIVE and an APPLY with lParam 0, then disables the button.
TEST_F(SheetTest, ApplyFollowsChangedAndUnchangedAndCountsAsApplied) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    EXPECT_TRUE(IsWindowEnabled(apply));
    SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
    EXPECT_FALSE(IsWindowEnabled(apply));
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    log.clear();
    ui.Click(apply);
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY apply"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  // Per the line's own note, Cancel still returns 1 after an apply has completed.
  EXPECT_EQ(Run(), 1);  // an apply completed before Cancel
}

TEST_F(SheetTest, PressButtonOkAfterOkWasRenamedAndAddedButtonReachesThePage) {
  // This runs during page 500's init, the only page made in this test. It renumbers OK to 22222
  // and adds a Save button, id 11111, 80 px left of OK's left edge, 70 px wide and as tall as OK.
  Pages::onInit = [](HWND page, int) {
    HWND sheet = GetParent(page);
    HWND ok = GetDlgItem(sheet, IDOK);
    SetWindowLongPtrW(ok, GWLP_ID, 22222);
    RECT r{};
    GetWindowRect(ok, &r);
    // The two points are the rectangle's corners; they move from screen to sheet client
    // coordinates, which the child window's position needs.
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
    CreateWindowExW(0, u"BUTTON", u"Save", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left - 80, r.top, 70,
                    r.bottom - r.top, sheet, reinterpret_cast<HMENU>(11111), nullptr, nullptr);
  };
  ui_->Then([&](Ui& ui, HWND sheet) {
    log.clear();
    ui.Click(GetDlgItem(sheet, 11111));
    ui.Click(GetDlgItem(sheet, 22222));
  });
  ui_->Then([&](Ui&, HWND sheet) {
    // Both clicks reach the page as WM_COMMAND, and the renumbered OK no longer closes the sheet,
    // so this step still runs.
    EXPECT_EQ(log, (Lines{"500:COMMAND 11111", "500:COMMAND 22222"}));
    log.clear();
    // PSM_PRESSBUTTON with PSBTN_OK still performs OK, with the usual KILLACTIVE then APPLY ok.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(log, (Lines{"500:KILLACTIVE", "500:APPLY ok"}));
}

// The inner PropertySheetW runs inside the outer page's WM_APP handling, using page 501 with
// lParam 9. While it is open the outer sheet is disabled; after its OK the outer sheet is enabled
// again and inner holds 1.
TEST_F(SheetTest, NestedSheetDisablesTheOuterOne) {
  HWND outer = nullptr;
  INT_PTR inner = 0;
  PROPSHEETPAGEW nested = Page(501, 9);
  Pages::onApp = [&](HWND page) {
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_NOCONTEXTHELP;
    h.hwndParent = page;
    h.pszCaption = u"Settings";
    h.nPages = 1;
    h.ppsp = &nested;
    inner = PropertySheetW(&h);
  };
  ui_->Then([&](Ui&, HWND sheet) {
    outer = sheet;
    // Posting lets this step return before the nested sheet starts, so the next step receives the
    // inner sheet.
    PostMessageW(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), WM_APP, 0, 0);
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_NE(sheet, outer);
    EXPECT_EQ(Ui::Text(sheet), u"Settings");
    EXPECT_FALSE(IsWindowEnabled(outer));
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(sheet, outer);
    EXPECT_TRUE(IsWindowEnabled(outer));
    EXPECT_EQ(inner, 1);
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(SheetTest, HelpButtonAndTitles) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    // PSH_PROPTITLE turns the caption "Printer" into "Printer Properties"; PSH_NOAPPLYNOW removes
    // Apply Now.
    EXPECT_EQ(Ui::Text(sheet), u"Printer Properties");
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
    log.clear();
    // With PSH_HASHELP the Help button appears, and clicking it sends PSN_HELP to the current
    // page.
    ui.Click(GetDlgItem(sheet, IDHELP));
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(log, (Lines{"500:HELP"}));
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(Run(PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_PROPTITLE), 0);
}

TEST_F(SheetTest, BadHeadersPagesAndAStartPageThatFails) {
  PROPSHEETPAGEW small = Page(500);
  // A dwSize below PROPSHEETPAGEW_V1_SIZE is refused with ERROR_INVALID_PARAMETER, and so is a
  // null record.
  small.dwSize = PROPSHEETPAGEW_V1_SIZE - 1;
  SetLastError(0);
  EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  // A larger record carries the caller's data along.
  struct Bigger {
    PROPSHEETPAGEW page;
    int extra;
  } big{Page(500), 4242};
  // A dwSize larger than PROPSHEETPAGEW is accepted, with the extra bytes after the page record.
  big.page.dwSize = sizeof big;
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&big.page);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(DestroyPropertySheetPage(h));
  // A second destroy of the same handle fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(DestroyPropertySheetPage(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETHEADERW header{};
  // A header 8 bytes short of the first version's size is refused with -1.
  header.dwSize = PROPSHEETHEADERW_V1_SIZE - 8;
  EXPECT_EQ(PropertySheetW(&header), -1);
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.ppsp = &small;
  header.nPages = 0;
  EXPECT_EQ(PropertySheetW(&header), -1);  // no page
  header.nPages = 1;
  EXPECT_EQ(PropertySheetW(&header), -1);  // a page too small
  PROPSHEETPAGEW missing = Page(999);
  header.ppsp = &missing;
  // Template 999 cannot be made as a page, and a start page that fails ends the call with -1.
  EXPECT_EQ(PropertySheetW(&header), -1);  // the start page cannot be made
  // No refused call leaves a window behind.
  EXPECT_EQ(zwin::test::LiveWindowCount(), 0u);
}

TEST_F(SheetTest, APageThatFailsLaterIsDroppedFromTheTabs) {
  // Only the start page is made at first, so template 999 is accepted and still gets a tab, giving
  // 2 tabs.
  unsigned before = zwin::test::DroppedSheetPages();
  pages_[0] = Page(500);
  pages_[1] = Page(999);
  ui_->Then([&](Ui& ui, HWND sheet) {
    HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    ClickTab(ui, sheet, 1);
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
    // Clicking its tab makes the page fail, so its tab is removed, the selection stays on tab 0,
    // and the dropped-page counter rises by one.
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.nPages = 2;
  h.ppsp = pages_;
  EXPECT_EQ(PropertySheetW(&h), 1);
  EXPECT_EQ(zwin::test::DroppedSheetPages(), before + 1);
}

// Tabs that do not fit the sheet's width wrap into more rows, as a property
// sheet's tabs do: every tab whole inside the control and clear of the
// others, the selected tab's row next to the page, the page and the buttons
// below every row, the page inside the tab control's frame; choosing a tab
// of another row brings that row down.
TEST_F(SheetTest, TabsThatDoNotFitWrapIntoRowsWithTheSelectedRowNextToThePage) {
  // All nine pages use template 500; each one's lParam is its index, so an INIT line such as
  // "500:INIT lParam=3" tells which tab was made.
  const char16_t* titles[] = {u"General", u"Paper", u"Layout", u"Finishing", u"Covers",
                              u"Quality", u"Other", u"Setup",  u"Utilities"};
  constexpr size_t kPages = std::size(titles);
  PROPSHEETPAGEW many[kPages];
  for (size_t i = 0; i < kPages; ++i) {
    many[i] = Page(500, static_cast<LPARAM>(i));
    many[i].dwFlags |= PSP_USETITLE;
    many[i].pszTitle = titles[i];
  }
  // What one look at the sheet finds wrong; the row count it saw.
  auto faults = [&](HWND sheet, LRESULT* rowsSeen) {
    std::vector<std::string> found;
    HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
    const LRESULT rows = SendMessageW(tab, TCM_GETROWCOUNT, 0, 0);
    *rowsSeen = rows;
    RECT control{};
    GetClientRect(tab, &control);
    const LRESULT current = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
    std::vector<RECT> rects(kPages);
    for (size_t i = 0; i < kPages; ++i) {
      SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rects[i]));
      const RECT& r = rects[i];
      if (r.left < 0 || r.right > control.right || r.top < 0 || r.bottom > rows * 20 || r.right <= r.left)
        found.push_back("tab " + std::to_string(i) + " outside the control's rows");
      for (size_t j = 0; j < i; ++j)
        if (r.left < rects[j].right && rects[j].left < r.right && r.top < rects[j].bottom && rects[j].top < r.bottom)
          found.push_back("tab " + std::to_string(i) + " overlaps tab " + std::to_string(j));
    }
    // A negative selection is checked first, so it is never used as an index.
    if (current < 0 || rects[static_cast<size_t>(current)].bottom != rows * 20)
      found.push_back("the selected tab's row is not next to the page");
    // The page and the buttons lie below the rows of tabs.
    RECT strip{};
    GetWindowRect(tab, &strip);
    // This is the same strip in screen coordinates, for comparison with the page's window
    // rectangle.
    strip.bottom = strip.top + static_cast<LONG>(rows) * 20;
    RECT page{};
    GetWindowRect(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), &page);
    if (page.top < strip.bottom) found.push_back("the page covers the tabs");
    RECT frame{};
    GetWindowRect(tab, &frame);
    // The page must keep 2 px clear of the control's left, right and bottom edges.
    if (page.left < frame.left + 2 || page.right > frame.right - 2 || page.bottom > frame.bottom - 2)
      found.push_back("the page covers the tab control's frame");
    RECT ok{};
    GetWindowRect(GetDlgItem(sheet, IDOK), &ok);
    if (ok.top < page.bottom) found.push_back("OK lies over the page");
    RECT whole{};
    GetWindowRect(sheet, &whole);
    if (ok.bottom > whole.bottom) found.push_back("OK lies past the sheet's bottom edge");
    return found;
  };
  LRESULT rows = 0;
  size_t topRowTab = 0;
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(faults(sheet, &rows), std::vector<std::string>{});
    EXPECT_GE(rows, 2);
    // A tab of the top row: chosen by a click on it, its row comes down.
    HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
    // The last tab whose top is 0 is chosen; with at least two rows, that tab is not in the row
    // next to the page.
    for (size_t i = 0; i < kPages; ++i) {
      RECT r{};
      SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      if (r.top == 0) topRowTab = i;
    }
    ClickTab(ui, sheet, static_cast<int>(topRowTab));
  });
  ui_->Then([&](Ui& ui, HWND sheet) {
    HWND tab = GetDlgItem(sheet, IDC_SHEET_TAB);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), static_cast<LRESULT>(topRowTab));
    const std::string made = "500:INIT lParam=" + std::to_string(topRowTab);
    EXPECT_NE(std::find(log.begin(), log.end(), made), log.end()) << made;
    LRESULT again = 0;
    EXPECT_EQ(faults(sheet, &again), std::vector<std::string>{});
    // Moving a row down reorders the rows without changing their count.
    EXPECT_EQ(again, rows);
    ui.Click(GetDlgItem(sheet, IDCANCEL));
  });
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.hInstance = reinterpret_cast<HINSTANCE>(Dialogs());
  h.pszCaption = u"Printer";
  h.nPages = static_cast<UINT>(kPages);
  h.ppsp = many;
  EXPECT_EQ(PropertySheetW(&h), 0);
}

// ---- The common property-sheet UI ------------------------------------------------------

struct Provider {
  // Inner writes to this without a null check, so it must point at the fixture's log before any
  // provider runs.
  static inline std::vector<std::string>* log = nullptr;
  static inline HMODULE pages = nullptr;
  // Any value below 1 is returned from INIT at once, making the init fail before pages are added.
  static inline LONG initAnswer = 1;

  // Reasons below 5 index the name table, and larger ones print as numbers. The expected logs rely
  // on the table's order matching the reason constants.
  static std::string Reason(WORD r) {
    const char* names[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT", "GET_ICON"};
    return r < 5 ? names[r] : std::to_string(r);
  }

  // The driver's provider: two template pages; its result is set on DESTROY.
  static LONG Inner(PPROPSHEETUI_INFO info, LPARAM lp) {
    log->push_back("inner:" + Reason(info->Reason) + " user=" + std::to_string(info->UserData));
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        if (initAnswer < 1) return initAnswer;
        info->UserData = 77;
        EXPECT_EQ(info->lParamInit, lp);
        for (int id : {500, 501}) {
          PROPSHEETPAGEW p{};
          p.dwSize = sizeof p;
          p.hInstance = reinterpret_cast<HINSTANCE>(pages);
          p.pszTemplate = MAKEINTRESOURCEW(id);
          p.pfnDlgProc = Pages::Proc;
          p.lParam = lp;
          HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
          // Each page handle is added to the common sheet, whose callback must return nonzero for
          // it.
          EXPECT_NE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                          reinterpret_cast<LPARAM>(page), 0),
                    0);
        }
        // Adding a null page handle must fail with 0.
        EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, 0, 0), 0);
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lp);
        // PSUIHDRF_PROPTITLE is why the sheet shows "Office printer Properties".
        h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        h->pTitle = const_cast<LPWSTR>(u"Office printer");
        h->IconID = 64082;
        return 1;
      }
      case PROPSHEETUI_REASON_DESTROY:
        // After OK the provider reports 1 upward through CPSFUNC_SET_RESULT; the nested test sees
        // it reach Outer as "SET_RESULT result=1".
        if (lp) {
          info->Result = 1;
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
        }
        return 1;
      case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<PSETRESULT_INFO>(lp)->Result);
        return 1;
      default:
        // Unknown reasons are refused with -1.
        return -1;
    }
  }

  // A test's outer provider nesting the driver's, as the printer folder does.
  static LONG Outer(PPROPSHEETUI_INFO info, LPARAM lp) {
    std::string line = "outer:" + Reason(info->Reason);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
      auto* r = reinterpret_cast<PSETRESULT_INFO>(lp);
      // A nonzero hSetResult is logged as " group".
      line += " result=" + std::to_string(r->Result) + (r->hSetResult ? " group" : " none");
      info->Result = static_cast<ULONG_PTR>(r->Result) + 100;
    }
    log->push_back(line);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
      LONG_PTR child = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                             reinterpret_cast<LPARAM>(&Inner), 5);
      return child ? 1 : -1;
    }
    if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lp);
      // Only the title is set, without PSUIHDRF_PROPTITLE, so the caption stays "Folder".
      h->pTitle = const_cast<LPWSTR>(u"Folder");
    }
    return 1;
  }
};

// Loads compstui.dll for each test and binds CommonPropertySheetUIW. A failed ASSERT in SetUp
// stops the test, and TearDown frees the library only if it was loaded.
class CommonUiTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    Provider::log = &log;
    // Inner's pages then come from the same template module that SheetTest uses.
    Provider::pages = Dialogs();
    Provider::initAnswer = 1;
    compstui_ = LoadLibraryW(u"compstui.dll");
    ASSERT_NE(compstui_, nullptr) << GetLastError();
    run_ = Bind<PFN_CommonPropertySheetUIW>(compstui_, "CommonPropertySheetUIW");
    ASSERT_NE(run_, nullptr);
  }
  void TearDown() override {
    if (compstui_) FreeLibrary(compstui_);
    SheetTest::TearDown();
  }
  HMODULE compstui_ = nullptr;
  PFN_CommonPropertySheetUIW run_ = nullptr;
};

TEST_F(CommonUiTest, ProviderRunsToOkWithTwoTemplatePages) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(Ui::Text(sheet), u"Office printer Properties");
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
    EXPECT_EQ(SendMessageW(GetDlgItem(sheet, IDC_SHEET_TAB), TCM_GETITEMCOUNT, 0, 0), 2);
    ClickTab(ui, sheet, 1);
  });
  ui_->Then([&](Ui& ui, HWND sheet) { ui.Click(GetDlgItem(sheet, IDOK)); });
  DWORD result = 9;
  // result starts at 9, so the 1 checked below shows the call wrote it.
  EXPECT_EQ(run_(nullptr, &Provider::Inner, 3, &result), CPSUI_OK);
  EXPECT_EQ(result, 1u);
  // The provider is asked for INIT and then GET_INFO_HEADER, the pages then behave as in a plain
  // sheet, and DESTROY comes last.
  EXPECT_EQ(log, (Lines{"inner:INIT user=0", "inner:GET_INFO_HEADER user=77", "500:INIT lParam=3", "500:SETACTIVE",
                        "500:KILLACTIVE", "501:INIT lParam=3", "501:SETACTIVE", "501:KILLACTIVE", "500:APPLY ok",
                        "501:APPLY ok", "inner:DESTROY user=77"}));
  EXPECT_EQ(zwin::test::LiveWindowCount(), 0u);
}

TEST_F(CommonUiTest, ProviderRunsToCancel) {
  ui_->Then([&](Ui& ui, HWND sheet) { ui.Click(GetDlgItem(sheet, IDCANCEL)); });
  DWORD result = 9;
  EXPECT_EQ(run_(nullptr, &Provider::Inner, 3, &result), CPSUI_CANCEL);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(log.back(), "inner:DESTROY user=77");
  // Cancel resets made page 500 just before the provider is destroyed, and the result is written
  // as 0.
  EXPECT_EQ(log[log.size() - 2], "500:RESET");
}

TEST_F(CommonUiTest, NestedProviderSetsTheOuterResult) {
  ui_->Then([&](Ui& ui, HWND sheet) {
    EXPECT_EQ(Ui::Text(sheet), u"Folder");
    ui.Click(GetDlgItem(sheet, IDOK));
  });
  DWORD result = 0;
  EXPECT_EQ(run_(nullptr, &Provider::Outer, 0, &result), CPSUI_OK);
  // 101 is Inner's result 1 plus Outer's 100.
  EXPECT_EQ(result, 101u);
  EXPECT_EQ(log.front(), "outer:INIT");
  EXPECT_EQ(log[1], "inner:INIT user=0");
  Lines tail(log.end() - 3, log.end());
  // The child is destroyed first, its result is then reported to the parent with a group handle,
  // and the parent is destroyed last.
  EXPECT_EQ(tail, (Lines{"inner:DESTROY user=77", "outer:SET_RESULT result=1 group", "outer:DESTROY"}));
}

TEST_F(CommonUiTest, FailedInitIsStillDestroyedAndNullProviderIsAnError) {
  Provider::initAnswer = -1;
  DWORD result = 9;
  // A failed INIT still gets DESTROY, with user=0 since 77 was never stored, and the call reports
  // CPSUI_CANCEL with result 0.
  EXPECT_EQ(run_(nullptr, &Provider::Inner, 3, &result), CPSUI_CANCEL);
  EXPECT_EQ(log, (Lines{"inner:INIT user=0", "inner:DESTROY user=0"}));
  EXPECT_EQ(result, 0u);
  // A null provider gives a negative return.
  EXPECT_LT(run_(nullptr, nullptr, 0, &result), 0);
}

TEST_F(CommonUiTest, ComctlVersionShellFolderHelpAndThemes) {
  HMODULE comctl = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  auto version = Bind<PFN_DllGetVersion>(comctl, "DllGetVersion");
  ASSERT_NE(version, nullptr);
  DLLVERSIONINFO v{};
  // A zero cbSize is refused with E_INVALIDARG.
  EXPECT_EQ(version(&v), E_INVALIDARG);
  v.cbSize = sizeof v;
  EXPECT_EQ(version(&v), S_OK);
  // Major 6 and minor 10 give 610.
  EXPECT_EQ(v.dwMajorVersion * 100 + v.dwMinorVersion, 610u);
  EXPECT_NE(GetProcAddress(comctl, "PropertySheetW"), nullptr);
  FreeLibrary(comctl);

  HMODULE shell = LoadLibraryW(u"shell32.dll");
  ASSERT_NE(shell, nullptr);
  auto folder = Bind<PFN_SHGetFolderPathW>(shell, "SHGetFolderPathW");
  ASSERT_NE(folder, nullptr);
  WCHAR path[MAX_PATH];
  EXPECT_EQ(folder(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\user\\Documents");
  // A folder id other than CSIDL_PERSONAL is refused here with E_INVALIDARG.
  EXPECT_EQ(folder(nullptr, 0x1a, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // With the profile directory cleared, the personal folder cannot be built, and the call returns
  // E_FAIL.
  p.userProfileDir.clear();
  zwin::SetMachineProfile(p);
  EXPECT_EQ(folder(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
  FreeLibrary(shell);

  zwin::test::ClearHelpCalls();
  // Control and help ids come in pairs and end with a 0,0 pair; the recorded call keeps the four
  // values without the ending.
  const DWORD ids[] = {1001, 5001, 1002, 5002, 0, 0};
  HWND w = MakeWindow(u"Help");
  EXPECT_TRUE(WinHelpW(w, u"printer.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids)));
  // Even a failing WinHelpW call is recorded, which is why two calls are expected.
  zwin::test::SetWinHelpFails(true);
  EXPECT_FALSE(WinHelpW(w, u"printer.hlp", HELP_CONTEXT, 42));
  zwin::test::SetWinHelpFails(false);
  auto calls = zwin::test::HelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].pairs, (std::vector<DWORD>{1001, 5001, 1002, 5002}));
  EXPECT_EQ(calls[1].data, 42u);
  EXPECT_EQ(calls[1].file, u"printer.hlp");

  HMODULE theme = LoadLibraryW(u"UxTheme.dll");
  ASSERT_NE(theme, nullptr);
  auto open = Bind<PFN_OpenThemeData>(theme, "OpenThemeData");
  auto set = Bind<PFN_SetWindowTheme>(theme, "SetWindowTheme");
  ASSERT_TRUE(open && set);
  EXPECT_EQ(open(w, u"BUTTON"), nullptr);  // themes off
  zwin::test::ClearThemeCalls();
  // SetWindowTheme with empty strings succeeds and is recorded exactly once.
  EXPECT_EQ(set(w, u"", u""), S_OK);
  EXPECT_EQ(zwin::test::ThemeCalls().size(), 1u);
  FreeLibrary(theme);
}

}  // namespace
}  // namespace zwin_test
