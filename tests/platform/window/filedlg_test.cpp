// The old-style file dialogs, answered as a person answers them.
#include <functional>

#include "window_fixture.h"
#include "zwin/access.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace zwin_test {
namespace {

using zwin::test::Ui;

// Drives the old-style open and save dialogs through scripted user steps and checks the answers
// they return. Each test queues Ui steps with ui_->Then before calling GetOpenFileNameW or
// GetSaveFileNameW; the steps read the dialog, type into edt1, pick rows in lst1, lst2 and cmb1,
// and click buttons. SetUp builds a Documents folder holding two .zst files, a .txt file and a
// Presets subfolder, and Ofn fills an OPENFILENAMEW aimed at that folder that writes its answer
// into the fixture's buffer_. Hook is a static old-style hook whose switches, reset in SetUp and
// set per case, let a case refuse one OK or swallow a filter change; it also records each
// structure size it starts with.
const char16_t kDocs[] = u"C:\\Users\\user\\Documents";

// Old-style hook procedure with class-wide state; the state is static because lpfnHook takes a
// plain function and there is no per-dialog pointer to carry it, so SetUp and each table case must
// reset it.
struct Hook {
  static inline int okRefusals = 0;      // IDOK clicks the hook takes
  static inline bool takeTypes = false;  // the hook takes cmb1's CBN_SELCHANGE
  // One entry per WM_INITDIALOG: the lStructSize of the OPENFILENAMEW passed in lParam, so a test
  // can count how many hooked dialogs opened and check the size the dialog was given.
  static inline std::vector<UINT> seen;

  // Returning TRUE tells the dialog the hook handled the message, so the dialog's own handling of
  // it is skipped; FALSE lets the dialog go on as usual.
  static UINT_PTR Proc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
      seen.push_back(reinterpret_cast<OPENFILENAMEW*>(lp)->lStructSize);
      return TRUE;
    }
    // Each refused OK costs one from the counter: with okRefusals at 1, the first OK click leaves
    // the dialog open and the second one is handled normally.
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK && okRefusals > 0) {
      --okRefusals;
      return TRUE;
    }
    // Swallowing the filter combo's selection change leaves lst1 filtered by the old pattern,
    // which is what the "type change the hook takes" case checks.
    if (msg == WM_COMMAND && LOWORD(wp) == cmb1 && HIWORD(wp) == CBN_SELCHANGE && takeTypes) return TRUE;
    return FALSE;
  }
};

class FileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Parent folders may already be there, so ERROR_ALREADY_EXISTS counts as success; the folders
    // must exist in this order because CreateDirectoryW makes only the last level.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\user", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(kDocs, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // Unlike its parents, Presets is expected not to exist yet, so this assertion has no
    // already-exists allowance.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\user\\Documents\\Presets", nullptr));
    // These names fix the rows the cases expect: with the *.zst filter lst1 shows a.zst and b.zst,
    // notes.txt only appears under the Text filter, and office.zst is seen only after opening
    // Presets.
    for (const char16_t* name : {u"a.zst", u"b.zst", u"notes.txt", u"Presets\\office.zst"}) {
      std::u16string path = std::u16string(kDocs) + u"\\" + name;
      HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      CloseHandle(f);
    }
    // Hook state is static and outlives each fixture, so it is cleared here before every test.
    Hook::okRefusals = 0;
    Hook::takeTypes = false;
    Hook::seen.clear();
  }

  // The filter is pairs of label and pattern, each ended by a null with an extra null at the end;
  // nFilterIndex is 1-based, so 1 selects *.zst. lpstrDefExt makes a typed "report" come back as
  // report.zst. Clearing buffer_[0] gives the dialog no initial file name; the returned struct
  // points into buffer_, so it is only usable while this fixture lives.
  OPENFILENAMEW Ofn(DWORD flags = OFN_HIDEREADONLY) {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    o.lpstrFilter = u"Presets (*.zst)\0*.zst\0Text (*.txt)\0*.txt\0All files\0*.*\0";
    o.nFilterIndex = 1;
    o.lpstrFile = buffer_;
    o.nMaxFile = MAX_PATH;
    o.lpstrInitialDir = kDocs;
    o.lpstrDefExt = u"zst";
    o.Flags = flags;
    buffer_[0] = 0;
    return o;
  }

  // Shared answer buffer: every Ofn call points lpstrFile here and the tests read the chosen path
  // back from it.
  WCHAR buffer_[MAX_PATH];
};

TEST_F(FileDialogTest, TableOfAnswers) {
  using Steps = std::vector<Ui::Step>;
  // Builds a step that types text into the file name edit and presses OK, as a person would.
  auto typeAndOk = [](std::u16string text) {
    return [text](Ui& ui, HWND dlg) {
      SetDlgItemTextW(dlg, edt1, text.c_str());
      ui.Click(GetDlgItem(dlg, IDOK));
    };
  };
  auto click = [](int id) { return [id](Ui& ui, HWND dlg) { ui.Click(GetDlgItem(dlg, id)); }; };
  // Builds a step that compares the rows of a list control with the expected names, in order.
  auto expectRows = [](int list, std::vector<std::u16string> rows) {
    return [list, rows](Ui&, HWND dlg) { EXPECT_EQ(Ui::Rows(GetDlgItem(dlg, list)), rows); };
  };
  struct Case {
    const char* what;
    DWORD flags;
    DWORD maxFile;
    bool hook;
    Steps steps;
    BOOL ok;
    DWORD error;
    std::u16string path;  // or the blank-separated answer
    WORD offset, extension;
  } cases[] = {
      {"name without extension", OFN_HIDEREADONLY, MAX_PATH, false,
       Steps{expectRows(lst1, {u"a.zst", u"b.zst"}),
             expectRows(lst2, {u"C:\\", u"Users", u"user", u"Documents", u"Presets"}), typeAndOk(u"report")},
       TRUE, 0, u"C:\\Users\\user\\Documents\\report.zst", 24, 31},
      {"name with extension", OFN_HIDEREADONLY, MAX_PATH, false, Steps{typeAndOk(u"notes.txt")}, TRUE, 0,
       u"C:\\Users\\user\\Documents\\notes.txt", 24, 30},
      {"wildcard re-filters", OFN_HIDEREADONLY, MAX_PATH, false,
       Steps{typeAndOk(u"*.txt"), expectRows(lst1, {u"notes.txt"}), click(IDCANCEL)}, FALSE, 0, u"", 0, 0},
      {"folder row opens", OFN_HIDEREADONLY, MAX_PATH, false,
       Steps{[](Ui& ui, HWND dlg) {
               ui.Pick(GetDlgItem(dlg, lst2), u"Presets");
               ui.Pick(GetDlgItem(dlg, lst2), u"Presets");  // the second press is a double click
             },
             expectRows(lst1, {u"office.zst"}), typeAndOk(u"office.zst")},
       TRUE, 0, u"C:\\Users\\user\\Documents\\Presets\\office.zst", 32, 39},
      {"typed folder opens", OFN_HIDEREADONLY, MAX_PATH, false,
       Steps{typeAndOk(u"Presets"), expectRows(lst1, {u"office.zst"}), typeAndOk(u"new")}, TRUE, 0,
       u"C:\\Users\\user\\Documents\\Presets\\new.zst", 32, 36},
      {"two files chosen", OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, MAX_PATH, false,
       Steps{[](Ui& ui, HWND dlg) {
               // The Ctrl modifier adds b.zst to the selection instead of replacing a.zst, so both
               // names end up in edt1.
               ui.Pick(GetDlgItem(dlg, lst1), u"a.zst");
               ui.Pick(GetDlgItem(dlg, lst1), u"b.zst", zwin::test::kCtrl);
             },
             [](Ui& ui, HWND dlg) {
               EXPECT_EQ(Ui::Text(GetDlgItem(dlg, edt1)), u"a.zst b.zst");
               ui.Click(GetDlgItem(dlg, IDOK));
             }},
       TRUE, 0, u"C:\\Users\\user\\Documents a.zst b.zst", 24, 0},
      {"short buffer", OFN_HIDEREADONLY, 10, false, Steps{typeAndOk(u"report")}, FALSE, FNERR_BUFFERTOOSMALL, u"", 0, 0},
      {"hook keeps the dialog open", OFN_HIDEREADONLY | OFN_ENABLEHOOK, MAX_PATH, true,
       Steps{typeAndOk(u"kept"),
             [](Ui& ui, HWND dlg) {
               EXPECT_TRUE(IsWindowVisible(dlg));
               ui.Click(GetDlgItem(dlg, IDOK));
             }},
       TRUE, 0, u"C:\\Users\\user\\Documents\\kept.zst", 24, 29},
      {"type change the hook takes", OFN_HIDEREADONLY | OFN_ENABLEHOOK, MAX_PATH, true,
       Steps{[](Ui& ui, HWND dlg) { ui.Pick(GetDlgItem(dlg, cmb1), 1); }, expectRows(lst1, {u"a.zst", u"b.zst"}),
             click(IDCANCEL)},
       FALSE, 0, u"", 0, 0},
      {"type change", OFN_HIDEREADONLY, MAX_PATH, false,
       Steps{[](Ui& ui, HWND dlg) { ui.Pick(GetDlgItem(dlg, cmb1), 1); }, expectRows(lst1, {u"notes.txt"}),
             click(IDCANCEL)},
       FALSE, 0, u"", 0, 0},
      {"cancel", OFN_HIDEREADONLY, MAX_PATH, false, Steps{click(IDCANCEL)}, FALSE, 0, u"", 0, 0},
  };
  // Each case queues its steps, then runs one dialog; the steps are used up inside
  // GetOpenFileNameW, so StepsLeft must be 0 when it returns.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hook cases need one OK refused and the filter change swallowed; every other case turns
    // both switches off.
    Hook::okRefusals = c.hook ? 1 : 0;
    Hook::takeTypes = c.hook;
    for (auto& s : c.steps) ui_->Then(s);
    OPENFILENAMEW o = Ofn(c.flags);
    // Overrides Ofn's MAX_PATH so the short-buffer case can offer only 10 characters.
    o.nMaxFile = c.maxFile;
    // Only hook cases set lpfnHook; their flags also carry OFN_ENABLEHOOK, which the dialog
    // requires alongside a hook.
    if (c.hook) o.lpfnHook = &Hook::Proc;
    EXPECT_EQ(GetOpenFileNameW(&o), c.ok);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    // Buffer and offsets are only meaningful after a successful answer; on failure or cancel they
    // are not compared.
    if (c.ok) {
      EXPECT_EQ(std::u16string(buffer_), c.path);
      EXPECT_EQ(o.nFileOffset, c.offset);
      EXPECT_EQ(o.nFileExtension, c.extension);
    }
    if (c.error == FNERR_BUFFERTOOSMALL) {
      EXPECT_EQ(buffer_[0], 35);  // the path and its terminator
    }
  }
  // Exactly two cases install the hook and each opens one dialog, so two sizes are recorded, each
  // the full size that Ofn sets.
  EXPECT_EQ(Hook::seen, (std::vector<UINT>{sizeof(OPENFILENAMEW), sizeof(OPENFILENAMEW)}));
}

TEST_F(FileDialogTest, CallersTemplateSaveDialogAndErrors) {
  // The caller's template 600 supplies the caption "Import"; the drive combo cmb2 lists one drive,
  // and edt1 starts with the name already in buffer_.
  ui_->Then([](Ui& ui, HWND dlg) {
    EXPECT_EQ(Ui::Text(dlg), u"Import");
    EXPECT_EQ(Ui::Rows(GetDlgItem(dlg, cmb2)), (std::vector<std::u16string>{u"c:"}));
    EXPECT_EQ(Ui::Text(GetDlgItem(dlg, edt1)), u"first.zst");
    ui.Click(GetDlgItem(dlg, IDOK));
  });
  OPENFILENAMEW o = Ofn(OFN_ENABLETEMPLATE);
  // OFN_ENABLETEMPLATE makes the dialog load lpTemplateName from hInstance, here the test dialog
  // resources, instead of its own layout.
  o.hInstance = reinterpret_cast<HINSTANCE>(Dialogs());
  o.lpTemplateName = MAKEINTRESOURCEW(600);
  // The smaller, older structure size is accepted as well as the full size.
  o.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  // std::u16string::copy does not write a terminator, so the 9 characters of first.zst are ended
  // by hand on the next line.
  std::u16string(u"first.zst").copy(buffer_, 9);
  buffer_[9] = 0;
  // The save dialog gives back the starting folder joined to the name that was already in the
  // buffer.
  EXPECT_TRUE(GetSaveFileNameW(&o));
  EXPECT_EQ(std::u16string(buffer_), u"C:\\Users\\user\\Documents\\first.zst");

  // Template 999 cannot be found in the resources, so the dialog fails before showing, with
  // CDERR_FINDRESFAILURE.
  o.lpTemplateName = MAKEINTRESOURCEW(999);
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
  // OFN_ENABLEHOOK without an lpfnHook makes the dialog fail with CDERR_NOHOOK.
  o = Ofn(OFN_ENABLEHOOK);
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
  o = Ofn();
  // A size of 140 matches neither accepted size, giving CDERR_STRUCTSIZE.
  o.lStructSize = 140;
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  o = Ofn();
  // Forces the next file dialog to fail with the given extended error, so the failure path can be
  // tested without breaking anything real.
  zwin::test::FailNextFileDialog(CDERR_INITIALIZATION);
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // None of the failed calls may leave a window behind.
  EXPECT_EQ(zwin::test::LiveWindowCount(), 0u);
}

// Names of a multi-selection are separated by blanks, so a name or folder
// with one goes by its 8.3 alias; without long names the list shows aliases.
TEST_F(FileDialogTest, LongNamesWithBlanksGoByTheirAliases) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Long Presets", nullptr));
  // My Preset.zst has a blank in its name and so gets an 8.3 alias; b.zst has no blank and is
  // listed as it is.
  for (const char16_t* name : {u"C:\\Long Presets\\My Preset.zst", u"C:\\Long Presets\\b.zst"}) {
    HANDLE f = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
  }
  // Per flag set: the rows lst1 shows and the row to Ctrl-pick as the second file. The list puts
  // b.zst before My Preset.zst, so it is not ordered by raw character code, where capital M sorts
  // before b.
  struct Case {
    DWORD flags;
    std::vector<std::u16string> rows;
    const char16_t* picked;
  } cases[] = {
      {OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, {u"b.zst", u"My Preset.zst"}, u"My Preset.zst"},
      {OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES, {u"b.zst", u"MYPRES~1.ZST"}, u"MYPRES~1.ZST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Captures c by reference; this is sound because the step runs inside this iteration's
    // GetOpenFileNameW call, while c is still alive.
    ui_->Then([&c](Ui& ui, HWND dlg) {
      EXPECT_EQ(Ui::Rows(GetDlgItem(dlg, lst1)), c.rows);
      ui.Pick(GetDlgItem(dlg, lst1), u"b.zst");
      ui.Pick(GetDlgItem(dlg, lst1), c.picked, zwin::test::kCtrl);
    });
    ui_->Then([](Ui& ui, HWND dlg) {
      // In both flag sets the edit shows the alias, because a blank inside a name would split it
      // in the blank-separated answer.
      EXPECT_EQ(Ui::Text(GetDlgItem(dlg, edt1)), u"b.zst MYPRES~1.ZST");
      ui.Click(GetDlgItem(dlg, IDOK));
    });
    OPENFILENAMEW o = Ofn(c.flags);
    o.lpstrInitialDir = u"C:\\Long Presets";
    ASSERT_TRUE(GetOpenFileNameW(&o));
    // The folder, which has a blank in its name, also goes by its alias, so the answer is alias
    // folder, then the two names, all separated by blanks.
    EXPECT_EQ(std::u16string(buffer_), u"C:\\LONGPR~1 b.zst MYPRES~1.ZST");
    // C:\LONGPR~1 is 11 characters and a blank follows it, so the first name starts at 12.
    EXPECT_EQ(o.nFileOffset, 12u);
    // The answer's names open the files.
    HANDLE f = CreateFileW(u"C:\\LONGPR~1\\MYPRES~1.ZST", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
  }
}

}  // namespace
}  // namespace zwin_test
