// The common module's pages driven through the dialog engine on the
// sample's templates: the print type dialog's confirmation, filters and
// job-merge checks, the login dialog and the network key, the disk limit,
// hidden functions and the version page; and the text checks they share.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/common_window.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_work.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "sheet/sheet_apply.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/codepage.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/loader.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

// Every file under the machine root holding text, as UTF-16 or ANSI.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& text) {
  // Builds the UTF-16LE form of the text by following each byte with a zero ("ab" becomes
  // a,0,b,0). This matches correctly only for ASCII text.
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  std::vector<std::string> found;
  // Reads every regular file under root whole and keeps its path if either the byte form or the
  // wide form of the text occurs in it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

using zwin::test::Ui;

constexpr WORD kItemPrintMethod = 209;
constexpr WORD kItemJobPassword = 207;
constexpr WORD kItemConfirmation = 1552;

// PasteTextRefused returns 1 to refuse. It examines at most count bytes and never reads past the
// block.
TEST(CommonPageText, PasteFiltersStopAtTheTextEnd) {
  struct Case {
    const char* text;
    size_t size;  // bytes of the block; 0: the text with its terminator
    int count;
    int rule;
    UINT codePage;
    int refused;
  };
  const Case cases[] = {
      {"AB12", 0, 8, kPasteLettersDigits, 1252, 0},
      {"AB-1", 0, 8, kPasteLettersDigits, 1252, 1},
      {"ABCDEFGH-", 0, 8, kPasteLettersDigits, 1252, 0},  // the ninth byte is not examined
      {"\x82\xa0", 0, 8, kPasteLettersDigits, 932, 1},     // a lead byte
      {"\xe9t\xe9", 0, 8, kPasteLettersDigits, 1252, 1},
      {"0123456789abcdef\"", 0, 16, kPasteNoQuote, 1252, 0},
      {"0123456789abcde\"", 0, 16, kPasteNoQuote, 1252, 1},
      {"0123456789abcdef\"", 0, 17, kPasteNoQuote, 1252, 1},
      {"\x82\"x", 0, 17, kPasteNoQuote, 932, 0},  // the quote is a trail byte
      {"\x82\"x", 0, 17, kPasteNoQuote, 1252, 1},
      {"ab", 2, 65, kPasteNoQuote, 1252, 0},      // no terminator inside the block
      {"a\"", 1, 65, kPasteNoQuote, 1252, 0},     // the quote lies past the block
      {"", 0, 65, kPasteNoQuote, 1252, 0},
      {"user name", 0, 128, kPasteTextClass1, 1252, 0},
      {"user:name", 0, 128, kPasteTextClass1, 1252, 1},
      {"\x82\xa0", 0, 128, kPasteTextClass1, 932, 1},
  };
  for (const Case& c : cases) {
    // A size of 0 in the table means the text plus its terminator, so "AB12" gives a five-byte
    // block.
    const size_t size = c.size ? c.size : std::strlen(c.text) + 1;
    // A block of exactly size bytes, so reading past it is caught.
    std::vector<BYTE> block(reinterpret_cast<const BYTE*>(c.text), reinterpret_cast<const BYTE*>(c.text) + size);
    EXPECT_EQ(PasteTextRefused(block.data(), block.size(), c.count, c.rule, c.codePage), c.refused)
        << c.text << " rule " << c.rule << " cp " << c.codePage;
  }
}

// <OS> is replaced by the given OS folder "C:\Windows", and <OSDRIVE> by its drive "C:". A ':',
// '"' or '|' in the name, or a 1024-character folder, is refused with 10051, and nothing is
// written out.
TEST(CommonPageText, JobMergePathIsBounded) {
  struct Case {
    std::u16string folder, name, ext;
    std::u16string path;  // empty: refused with 10051
  };
  const std::u16string longName(250, u'n');
  const Case cases[] = {
      {u"<OS>\\Temp\\Qmp", u"job", u"qmp", u"C:\\Windows\\Temp\\Qmp\\job.qmp"},
      {u"<OSDRIVE>\\Jobs", u"job", u"qmp", u"C:\\Jobs\\job.qmp"},
      {u"D:\\Merge", u"a b", u"x", u"D:\\Merge\\a b.x"},
      {u"D:\\Merge", u"a:b", u"qmp", u""},
      {u"D:\\Merge", u"a\"b", u"qmp", u""},
      {u"D:\\Merge", u"a|b", u"qmp", u""},
      {std::u16string(1024, u'f'), u"job", u"qmp", u""},
      {u"<OS>", longName, u"qmp", u""},  // C:\\Windows\\ and 250 + 4 characters
      {u"C:\\", std::u16string(253, u'n'), u"q", u"C:\\\\" + std::u16string(253, u'n') + u".q"},  // 259 characters
      {u"C:\\", std::u16string(254, u'n'), u"q", u""},
  };
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH] = {};
    const WORD message = JobMergePathBuild(c.folder.c_str(), u"C:\\Windows", c.name.c_str(), c.ext.c_str(), out, MAX_PATH);
    EXPECT_EQ(message, c.path.empty() ? 10051 : 0) << c.name.size();
    EXPECT_EQ(std::u16string(out), c.path) << c.name.size();
  }
}

// The text must be only digits and fit in 32 bits; leading zeros are fine. "4294967295" is taken,
// while "4294967296", twenty nines, a sign, a letter or empty text are refused. On refusal the
// output keeps its 7.
TEST(CommonPageText, DiskLimitTakesDigitsWithin32Bits) {
  struct Case {
    const char16_t* text;
    int taken;
    DWORD value;
  };
  const Case cases[] = {{u"0", 1, 0},           {u"4294967295", 1, 0xFFFFFFFFu}, {u"4294967296", 0, 0},
                        {u"12a", 0, 0},         {u"", 0, 0},                     {u"-1", 0, 0},
                        {u"000123", 1, 123},    {u"99999999999999999999", 0, 0}};
  for (const Case& c : cases) {
    DWORD value = 7;
    EXPECT_EQ(ParseDiskLimit(c.text, &value), c.taken) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(value, c.taken ? c.value : 7u);
  }
}

// Opens the printer with PRINTER_ALL_ACCESS and builds the context on that handle, so dialogs can
// write printer data. TearDown clears the job-information environment variables, then destroys the
// context before closing the handle it was built on.
class CommonPages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    // Printer data is written with administer access, as the printer's own sheet has it.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &admin_, &all));
    context_ = SettingsContextCreateWithInfo(admin_, admin_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
    zwin::test::ClearMessageBoxes();
    zwin::test::AllowUnansweredMessageBoxes(true);
  }
  void TearDown() override {
    // These variables carry what the job-information library received, its open-session count and
    // its refusal switches. Clearing them keeps one test's values out of the next.
    for (const char16_t* name : {u"QLTJC64_VALUE3", u"QLTJC64_VALUE8", u"QLTJC64_VALUE10", u"QLTJC64_VALUE11",
                                 u"QLTJC64_OPEN_SESSIONS",
                                 u"QLTJC64_REFUSE_OPEN", u"QLTJC64_REFUSE_WRITES"})
      SetEnvironmentVariableW(name, nullptr);
    if (context_) SettingsContextDestroy(context_, 1);
    if (admin_) ClosePrinter(admin_);
    UcfRegisterWindowHooks(nullptr);
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }
  using Step = std::function<void(Ui&, HWND)>;
  // OK looks for a waiting conflict message first: one idle turn.
  static void Idle(Ui&, HWND) {}
  // The dialog opened modal; each step runs when the loop in front goes idle.
  INT_PTR Dialog(WORD id, const std::vector<Step>& steps) {
    Ui ui;
    for (const Step& step : steps) ui.Then(step);
    // With a null owner, the result is the dialog's end code, such as IDOK or IDCANCEL.
    const INT_PTR result = OpenDriverDialog(context_, kDriverDialogModal, id, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
    return result;
  }
  std::u16string Text(WORD item) {
    WCHAR text[300] = {};
    ItemGetString(context_, ItemFind(context_, item), text, 300);
    return text;
  }
  void SetText(WORD item, const char16_t* text) { ItemSetString(context_, ItemFind(context_, item), text); }
  // Returns the texts of boxes shown since the last call and clears the record, so each call sees
  // only new boxes.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : zwin::test::MessageBoxes()) texts.push_back(box.text);
    zwin::test::ClearMessageBoxes();
    return texts;
  }
  std::u16string String(WORD id) {
    WCHAR text[512] = {};
    DrvLoadString(context_, id, text, 512, TRUE);
    return text;
  }
  // Each character goes through the edit's own procedure as WM_CHAR, so filters see keystrokes. A
  // '\b' in the text acts as a backspace, as the emptied-password test relies on.
  static void TypeInto(Ui& u, HWND dialog, int id, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    // Sent, not queued: the text is in before the next line of the step.
    SetFocus(edit);
    for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
    (void)u;
  }
  // The paste goes through the clipboard and WM_PASTE, so the edit's paste filtering runs, not its
  // typing filter.
  static void PasteInto(HWND dialog, int id, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    SetFocus(edit);
    zwin::test::SetClipboardText(text);
    SendMessageW(edit, WM_PASTE, 0, 0);
  }
  // Posting, not sending, lets the command run only after the step returns and the loop pumps it.
  static void Press(Ui&, HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  void InstallJobInfo() {
    ASSERT_TRUE(zwin::test::InstallBuiltModule("QLTJC64.DLL", (zwin::setup::DriverDirectory() + u"QLTJC64.DLL").c_str()));
  }
  // Removes the library's ini and the password variable, so each login case starts with nothing
  // sent.
  void ResetJobInfo() {
    DeleteFileW(u"C:\\Windows\\qltjc64.ini");
    SetEnvironmentVariableW(u"QLTJC64_VALUE10", nullptr);
  }
  std::u16string JobInfo(const char16_t* key) {
    WCHAR text[512] = {};
    const DWORD n = GetPrivateProfileStringW(PrinterNameGet(context_), key, u"<none>", text, 512,
                                             u"C:\\Windows\\qltjc64.ini");
    return std::u16string(text, n);
  }
  static std::u16string Env(const char16_t* name) {
    WCHAR text[512] = {};
    // Clearing the last error first tells an empty variable (n == 0 with no error) apart from an
    // unset one, which reports ERROR_ENVVAR_NOT_FOUND.
    SetLastError(0);
    const DWORD n = GetEnvironmentVariableW(name, text, 512);
    return n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? u"<none>" : std::u16string(text, n);
  }

  SettingsContext* context_ = nullptr;
  HANDLE admin_ = nullptr;
};

TEST_F(CommonPages, PrintTypePasswordIsConfirmed) {
  struct Case {
    const char16_t* typed;
    const char16_t* again;  // null: the confirmation is cancelled
    bool closes;
    const char16_t* kept;
    bool message;
  };
  // Print method 1 with password edit 2245. A matching confirmation closes with the password kept.
  // A different one shows 10034, empties the password, focuses the edit and keeps the dialog open.
  // A cancelled confirmation keeps it open without a box.
  const Case cases[] = {
      {u"pw12", u"pw12", true, u"pw12", false},
      {u"pw12", u"pw13", false, u"", true},
      {u"pw12", nullptr, false, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.again ? "again" : "cancelled"));
    ItemSet(context_, kItemPrintMethod, 1);
    SetText(kItemJobPassword, u"");
    HWND main = nullptr;
    std::vector<Step> steps = {
        [&](Ui& u, HWND dialog) {
          main = dialog;
          TypeInto(u, dialog, 2245, c.typed);
          Press(u, dialog, IDOK);
        },
        [&](Ui& u, HWND confirm) {
          ASSERT_NE(confirm, main);
          EXPECT_EQ(Text(kItemConfirmation), u"");
          // A cancelled confirmation ends the step here, without typing into it.
          if (!c.again) return Press(u, confirm, IDCANCEL);
          TypeInto(u, confirm, 2527, c.again);
          Press(u, confirm, IDOK);
        },
    };
    // After the confirmation's OK, control returns to the main dialog's OK, which takes its own
    // idle turn.
    if (c.again) steps.push_back(Idle);
    // The answer is queued before the dialog opens, because the mismatch box appears inside the
    // main dialog's OK handling.
    if (c.message) zwin::test::QueueMessageBoxAnswer(IDOK);
    if (c.closes) steps.push_back(Idle);
    if (!c.closes) {
      steps.push_back([&](Ui& u, HWND dialog) {
        EXPECT_EQ(dialog, main);
        EXPECT_EQ(Text(kItemJobPassword), u"");
        EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2245)), u"");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2245));
        Press(u, dialog, IDCANCEL);
      });
    }
    const INT_PTR result = Dialog(1019, steps);
    EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL);
    if (c.closes) {
      EXPECT_EQ(Text(kItemJobPassword), c.kept);
    }
    // The confirmation never outlives its comparison.
    EXPECT_EQ(Text(kItemConfirmation), u"");
    const std::vector<std::u16string> boxes = Boxes();
    EXPECT_EQ(boxes, c.message ? std::vector<std::u16string>{String(10034)} : std::vector<std::u16string>{});
    // The pending password-confirmation bit must be clear after every outcome.
    EXPECT_EQ(*WorkPendingRefresh(context_) & kPendingPasswordConfirm, 0u);
  }
}

TEST_F(CommonPages, PrintTypeEmptiedPasswordNeedsNoConfirmation) {
  ItemSet(context_, kItemPrintMethod, 1);
  SetText(kItemJobPassword, u"");
  const INT_PTR result = Dialog(1019, {[&](Ui& u, HWND dialog) {
                                        // "ab" followed by two backspaces leaves the field empty
                                        // while the confirmation bit is set. OK still closes with
                                        // no confirmation dialog and no box.
                                        TypeInto(u, dialog, 2245, u"ab\b\b");
                                        EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2245)), u"");
                                        EXPECT_NE(*WorkPendingRefresh(context_) & kPendingPasswordConfirm, 0u);
                                        Press(u, dialog, IDOK);
                                      },
                                      Idle});
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CommonPages, PrintTypeFieldsFilterTypingAndPasting) {
  // Method 5 enables the filtered fields. Edit 2243 drops a typed quote and refuses a pasted text
  // containing one. Edit 2241 refuses "AB-1" but takes "AB12". Edit 2533 takes nothing from the
  // clipboard.
  ItemSet(context_, kItemPrintMethod, 5);
  Dialog(1019, {[&](Ui& u, HWND dialog) {
                  TypeInto(u, dialog, 2243, u"a\"b");
                  EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2243)), u"ab");
                  PasteInto(dialog, 2243, u"c\"d");
                  EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2243)), u"ab");
                  PasteInto(dialog, 2241, u"AB-1");
                  EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2241)), u"");
                  PasteInto(dialog, 2241, u"AB12");
                  EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2241)), u"AB12");
                  // No secret comes from the clipboard.
                  PasteInto(dialog, 2533, u"secret");
                  EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 2533)), u"");
                  Press(u, dialog, IDCANCEL);
                }});
}

TEST_F(CommonPages, JobMergeNameIsChecked) {
  const std::u16string folder = u"C:\\Merge";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  HANDLE existing = CreateFileW(u"C:\\Merge\\taken.qmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(existing, INVALID_HANDLE_VALUE);
  CloseHandle(existing);
  // The merge folder comes from DrvDefJobMergePath in the user ini, under the printer's section.
  ASSERT_TRUE(WritePrivateProfileStringW(PrinterNameGet(context_), u"DrvDefJobMergePath", folder.c_str(),
                                         UserIniPath(context_)));
  struct Case {
    const char16_t* name;
    WORD message;  // 0: accepted
  };
  // "a:b" is refused with 10051. "taken" collides with the existing taken.qmp and is refused with
  // 10050. "fresh" is accepted.
  for (const Case& c : {Case{u"a:b", 10051}, Case{u"taken", 10050}, Case{u"fresh", 0}}) {
    ItemSet(context_, kItemPrintMethod, 5);
    std::vector<Step> steps = {[&](Ui& u, HWND dialog) {
      // The edit is emptied first, so typing does not append to any text the dialog opened with.
      SetDlgItemTextW(dialog, 2243, u"");
      TypeInto(u, dialog, 2243, c.name);
      Press(u, dialog, IDOK);
    }};
    if (c.message) zwin::test::QueueMessageBoxAnswer(IDOK);
    if (!c.message) steps.push_back(Idle);
    if (c.message) {
      steps.push_back([&](Ui& u, HWND dialog) {
        // After a refusal, focus returns to the name edit and the dialog stays until Cancel.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2243));
        Press(u, dialog, IDCANCEL);
      });
    }
    const INT_PTR result = Dialog(1019, steps);
    EXPECT_EQ(result, c.message ? IDCANCEL : IDOK) << c.message;
    EXPECT_EQ(Boxes(), c.message ? std::vector<std::u16string>{String(c.message)} : std::vector<std::u16string>{})
        << c.message;
  }
}

TEST_F(CommonPages, DiskLimitRefusesWhatIsNotA32BitNumber) {
  struct Case {
    const char16_t* typed;
    bool closes;
    DWORD stored;
  };
  // 4294967295 parses as 32 bits but is refused here. Refused texts store nothing, so no DiskLimit
  // can be read afterwards.
  const Case cases[] = {{u"0", true, 0},
                        {u"123456", true, 123456},
                        {u"4294967295", false, 0},  // the dialog's own "no valid number"
                        {u"4294967296", false, 0},
                        {u"12a", false, 0},
                        {u"", false, 0}};
  for (const Case& c : cases) {
    // The edit must open showing item 681's 77. DiskLimit is deleted so a successful read proves
    // this case wrote it.
    ItemSet(context_, 681, 77);
    DeletePrinterDataW(admin_, const_cast<WCHAR*>(u"DiskLimit"));
    std::vector<Step> steps = {[&](Ui& u, HWND dialog) {
      EXPECT_EQ(Ui::Text(GetDlgItem(dialog, 3110)), u"77");
      SetDlgItemTextW(dialog, 3110, c.typed);
      Press(u, dialog, IDOK);
    }};
    if (c.closes) steps.push_back(Idle);
    if (!c.closes) {
      steps.push_back([&](Ui& u, HWND dialog) {
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 3110));
        Press(u, dialog, IDCANCEL);
      });
    }
    const INT_PTR result = Dialog(4029, steps);
    EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL) << c.stored;
    DWORD value = 0, type = 0, needed = 0;
    // Reads through the fixture's other handle, printer_, to see what the dialog stored via the
    // admin handle.
    const DWORD read = GetPrinterDataW(printer_, const_cast<WCHAR*>(u"DiskLimit"), &type,
                                       reinterpret_cast<BYTE*>(&value), sizeof(value), &needed);
    EXPECT_EQ(read == ERROR_SUCCESS, c.closes);
    if (c.closes) {
      EXPECT_EQ(value, c.stored);
    }
  }
}

TEST_F(CommonPages, HiddenFunctionsWriteAndDeletePrinterData) {
  // With items 450 and 451 on, OK writes QMFSave and QDFSave as 1. With them off, OK deletes both.
  // No box appears either way.
  for (int on : {1, 0}) {
    ItemSet(context_, 450, static_cast<ULONGLONG>(on));
    ItemSet(context_, 451, static_cast<ULONGLONG>(on));
    ItemSet(context_, 452, 0);
    EXPECT_EQ(Dialog(1065, {[&](Ui& u, HWND dialog) { Press(u, dialog, IDOK); }, Idle}), IDOK);
    for (const char16_t* name : {u"QMFSave", u"QDFSave"}) {
      DWORD value = 0, type = 0, needed = 0;
      const DWORD read = GetPrinterDataW(printer_, const_cast<WCHAR*>(name), &type, reinterpret_cast<BYTE*>(&value),
                                         sizeof(value), &needed);
      EXPECT_EQ(read == ERROR_SUCCESS, on == 1);
      if (on) {
        EXPECT_EQ(value, 1u);
      }
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

// A printer-data write or delete the spooler refuses: the error shown, the
// dialog kept open with what was written before it.
TEST_F(CommonPages, RefusedPrinterDataKeepsTheDialogOpen) {
  struct Case {
    WORD dialog;
    int on;             // 1065: the two flags set or cleared
    unsigned long nth;  // the refused write or delete
    bool firstKept;     // QMFSave present afterwards
  };
  // nth picks the refused operation. When switching on, refusing the first write leaves QMFSave
  // absent, and refusing the second keeps it. When switching off, refusing the first delete leaves
  // QMFSave present. For 4029, the refused DiskLimit write stores nothing.
  const Case cases[] = {
      {1065, 1, 1, false},
      {1065, 1, 2, true},
      {1065, 0, 1, true},
      {4029, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << " on " << c.on << " nth " << c.nth);
    const DWORD one = 1;
    for (const char16_t* name : {u"QMFSave", u"QDFSave", u"DiskLimit"})
      DeletePrinterDataW(admin_, const_cast<WCHAR*>(name));
    // The switch-off case writes both values first, so the deletes have something to remove.
    if (!c.on && c.dialog == 1065) {
      for (const char16_t* name : {u"QMFSave", u"QDFSave"})
        ASSERT_EQ(SetPrinterDataW(admin_, const_cast<WCHAR*>(name), REG_DWORD,
                                  reinterpret_cast<BYTE*>(const_cast<DWORD*>(&one)), sizeof one),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    ItemSet(context_, 450, static_cast<ULONGLONG>(c.on));
    ItemSet(context_, 451, static_cast<ULONGLONG>(c.on));
    ItemSet(context_, 452, 0);
    HWND opened = nullptr;
    zwin::test::QueueMessageBoxAnswer(IDOK);
    const INT_PTR result = Dialog(c.dialog, {[&](Ui& u, HWND dialog) {
                                               opened = dialog;
                                               if (c.dialog == 4029) SetDlgItemTextW(dialog, 3110, u"123");
                                               zwin::test::RefusePrinterDataWritesFrom(ERROR_ACCESS_DENIED, c.nth);
                                               Press(u, dialog, IDOK);
                                             },
                                             Idle,
                                             [&](Ui& u, HWND dialog) {
                                               zwin::test::RefusePrinterDataWrites(0);
                                               EXPECT_EQ(dialog, opened);
                                               Press(u, dialog, IDCANCEL);
                                             }});
    zwin::test::RefusePrinterDataWrites(0);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Boxes().size(), 1u);
    DWORD value = 0, type = 0, needed = 0;
    const char16_t* first = c.dialog == 1065 ? u"QMFSave" : u"DiskLimit";
    EXPECT_EQ(GetPrinterDataW(printer_, const_cast<WCHAR*>(first), &type, reinterpret_cast<BYTE*>(&value),
                              sizeof value, &needed) == ERROR_SUCCESS,
              c.firstKept);
  }
}

// The fit text is set only when it differs: setting it paints again.
TEST_F(CommonPages, FitTextIsSetOnlyWhenItDiffers) {
  // Statics, because the window procedure is a plain function that cannot capture locals.
  static int setTexts = 0;
  static WNDPROC previous = nullptr;
  struct Count {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_SETTEXT) ++setTexts;
      return CallWindowProcW(previous, window, message, wParam, lParam);
    }
  };
  // A sheet page opened on its own needs the page that opens it.
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 800, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  Ui ui;
  // Control 2877 on page 1010 is shown and painted, and its text must be string 10100 or 10101.
  // The subclass counts WM_SETTEXT: two more paints cause none, while SetWindowTextW plus one
  // paint that restores the text make two.
  ui.Then([&](Ui& u, HWND dialog) {
                  HWND fit = GetDlgItem(dialog, 2877);
                  ASSERT_NE(fit, nullptr);
                  ShowWindow(fit, SW_SHOW);
                  SendMessageW(fit, WM_PAINT, 0, 0);
                  const std::u16string wanted = Ui::Text(fit);
                  EXPECT_TRUE(wanted == String(10100) || wanted == String(10101));
                  previous = reinterpret_cast<WNDPROC>(
                      SetWindowLongPtrW(fit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Count::Proc)));
                  SendMessageW(fit, WM_PAINT, 0, 0);
                  SendMessageW(fit, WM_PAINT, 0, 0);
                  EXPECT_EQ(setTexts, 0);
                  // A text changed behind its back is put right once.
                  SetWindowTextW(fit, u"other");
                  SendMessageW(fit, WM_PAINT, 0, 0);
                  SendMessageW(fit, WM_PAINT, 0, 0);
                  EXPECT_EQ(setTexts, 2);
                  EXPECT_EQ(Ui::Text(fit), wanted);
                  SetWindowLongPtrW(fit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
                  Press(u, dialog, IDCANCEL);
                });
  EXPECT_EQ(OpenDriverDialog(context_, kDriverDialogModal, 1010, owner), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  DestroyWindow(owner);
}

TEST_F(CommonPages, LoginConfirmsAndHandsOnUserAndPassword) {
  InstallJobInfo();
  struct Case {
    int mode;
    const char16_t* user;
    const char16_t* password;
    const char16_t* again;  // null: no confirmation is asked
    const char16_t* sentUser;
    const char16_t* sentPassword;
    const char16_t* commands;
  };
  // Mode 1 with a user and password asks for confirmation in 2996, writes the user as Value9 and
  // passes the password in the environment, with no Commands key. An empty user and password, or
  // mode 0, ask nothing, write no user, leave the password variable empty and write Commands "9,".
  const Case cases[] = {
      {1, u"alice", u"s3cret", u"s3cret", u"alice", u"s3cret", u"<none>"},
      {1, u"", u"", nullptr, u"<none>", u"", u"9,"},
      {0, u"alice", u"s3cret", nullptr, u"<none>", u"", u"9,"},  // mode off: nothing is filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ResetJobInfo();
    ItemSet(context_, 10354, static_cast<ULONGLONG>(c.mode));
    std::vector<Step> steps = {[&](Ui& u, HWND dialog) {
      SetText(1112, c.user);
      SetText(1113, c.password);
      Press(u, dialog, IDOK);
    }};
    // A confirmed case needs an idle turn for the confirmation's OK, plus the main dialog's turn
    // added below.
    if (c.again) {
      steps.push_back([&](Ui& u, HWND confirm) {
        TypeInto(u, confirm, 2996, c.again);
        Press(u, confirm, IDOK);
      });
      steps.push_back(Idle);
    }
    steps.push_back(Idle);
    EXPECT_EQ(Dialog(4022, steps), IDOK);
    EXPECT_EQ(JobInfo(u"Value9"), c.sentUser);
    EXPECT_EQ(Env(u"QLTJC64_VALUE10"), c.sentPassword);
    EXPECT_EQ(JobInfo(u"Commands"), c.commands);
    // Item 1115 must be empty after every case.
    EXPECT_EQ(Text(1115), u"");
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(CommonPages, LoginStaysOpenOnADifferentPasswordOrARefusal) {
  InstallJobInfo();
  ItemSet(context_, 10354, 1);
  // A different confirmation: 12013, the password emptied and focused.
  EXPECT_EQ(Dialog(4022, {[&](Ui& u, HWND dialog) {
                            SetText(1113, u"s3cret");
                            Press(u, dialog, IDOK);
                          },
                          [&](Ui& u, HWND confirm) {
                            // The answer is queued inside the step, just before the mismatched
                            // password brings up 12013.
                            zwin::test::QueueMessageBoxAnswer(IDOK);
                            TypeInto(u, confirm, 2996, u"other");
                            Press(u, confirm, IDOK);
                          },
                          Idle,
                          [&](Ui& u, HWND dialog) {
                            EXPECT_EQ(Text(1113), u"");
                            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 3006));
                            Press(u, dialog, IDCANCEL);
                          }}),
            IDCANCEL);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(12013)});
  // The library refusing the open or a write: the dialog stays open.
  for (const char16_t* knob : {u"QLTJC64_REFUSE_OPEN", u"QLTJC64_REFUSE_WRITES"}) {
    // A value of "5" makes the library refuse the open or the writes. The dialog then shows one
    // box and stays open until Cancel.
    SetEnvironmentVariableW(knob, u"5");
    ItemSet(context_, 10354, 0);
    zwin::test::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(Dialog(4022, {[&](Ui& u, HWND dialog) { Press(u, dialog, IDOK); },
                            [&](Ui& u, HWND dialog) { Press(u, dialog, IDCANCEL); }}),
              IDCANCEL);
    EXPECT_EQ(Boxes().size(), 1u);
    SetEnvironmentVariableW(knob, nullptr);
  }
}

TEST_F(CommonPages, LoginWithoutTheLibraryClosesSilently) {
  ItemSet(context_, 10354, 0);
  // Without InstallJobInfo the library is absent: OK closes with IDOK and no box.
  EXPECT_EQ(Dialog(4022, {[&](Ui& u, HWND dialog) { Press(u, dialog, IDOK); }, Idle}), IDOK);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CommonPages, TypedSecretsReachNoFile) {
  InstallJobInfo();
  ItemSet(context_, 10354, 1);
  ItemSet(context_, kItemPrintMethod, 1);
  // The job password holds four characters.
  const std::u16string job = u"Jq7x", login = u"Lz9kP4v";
  Dialog(1019, {[&](Ui& u, HWND dialog) {
                  TypeInto(u, dialog, 2245, job);
                  EXPECT_EQ(Ui::Describe(GetDlgItem(dialog, 2245)), "EDIT 2245 \"****\"");
                  Press(u, dialog, IDOK);
                },
                [&](Ui& u, HWND confirm) {
                  TypeInto(u, confirm, 2527, job);
                  EXPECT_EQ(Ui::Listing(confirm).find("Jq7x"), std::string::npos);
                  Press(u, confirm, IDOK);
                },
                Idle, Idle});
  Dialog(4022, {[&](Ui& u, HWND dialog) {
                  TypeInto(u, dialog, 3003, u"alice");
                  TypeInto(u, dialog, 3006, login);
                  EXPECT_EQ(Ui::Listing(dialog).find("Lz9kP4v"), std::string::npos);
                  Press(u, dialog, IDOK);
                },
                [&](Ui& u, HWND confirm) {
                  TypeInto(u, confirm, 2996, login);
                  Press(u, confirm, IDOK);
                },
                Idle, Idle});
  EXPECT_EQ(Env(u"QLTJC64_VALUE10"), login);
  // The printer sheet's commit, then a document's: the saves see the
  // secrets blank and the document keeps its own.
  context_->workArea->sheetKind = kSheetPrinter;
  // A printer-sheet commit, then a document commit: the context still holds the job password after
  // both.
  EXPECT_EQ(SheetApplySettings(context_), 1);
  EXPECT_EQ(Text(kItemJobPassword), job);
  context_->workArea->sheetKind = 1;
  EXPECT_EQ(SheetApplySettings(context_), 1);
  EXPECT_EQ(Text(kItemJobPassword), job);
  // The printer's default device mode: the job-password fields are empty.
  DWORD needed = 0;
  GetPrinterW(admin_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(admin_, 2, info.data(), needed, &needed));
  DEVMODEW* defaults = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(defaults, nullptr);
  // The default device mode must be full size, so the item offsets that ItemValuePtrIn uses fall
  // inside it.
  ASSERT_EQ(defaults->dmSize + defaults->dmDriverExtra, GetTotalDevmodeSize());
  for (WORD item : {WORD{207}, WORD{208}, WORD{610}, WORD{682}}) {
    const ItemRecord* row = ItemFind(context_, item);
    // Items absent from this model's table are skipped.
    if (!row) continue;
    const BYTE* field = ItemValuePtrIn(defaults, row);
    ASSERT_NE(field, nullptr) << item;
    EXPECT_EQ(field[0], 0) << item;
  }
  // Destroyed before the file scan, so anything written on destruction is on disk. The pointer is
  // nulled so TearDown skips it.
  SettingsContextDestroy(context_, 1);
  context_ = nullptr;
  // Whole, and their tails: a save that blanked only the start leaks the rest.
  for (const char* secret : {"Jq7x", "Lz9kP4v", "kP4v"})
    EXPECT_EQ(FilesHolding(Root(), secret), std::vector<std::string>{}) << secret;
}

TEST_F(CommonPages, VersionPageShowsTheReplacementUntilOk) {
  const std::u16string real = Text(1250);
  // Writes DummyVersion 9.99 into the driver ini's common section. Item 1250 reads 9.99 only while
  // the dialog is open, and its real value after OK.
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99", DriverIniPath(context_)));
  EXPECT_EQ(Dialog(1025, {[&](Ui& u, HWND dialog) {
                            EXPECT_EQ(Text(1250), u"9.99");
                            Press(u, dialog, IDOK);
                          },
                          Idle}),
            IDOK);
  EXPECT_EQ(Text(1250), real);
}

TEST_F(CommonPages, NetworkKeyIsConfirmedAtApply) {
  ItemSet(context_, 10354, 1);
  ItemSet(context_, 10355, 1);
  HWND sheet = nullptr, page = nullptr;
  Ui ui;
  // Typing k1 into 2988 sets the network-key pending bit, and a pasted key is refused. OK is
  // pressed through the sheet, so the check runs at apply time.
  ui.Then([&](Ui& u, HWND loop) {
    sheet = loop;
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    PageRecord* record = PageFindByWindow(context_, page);
    ASSERT_TRUE(record && record->pageId == 4019);
    TypeInto(u, page, 2988, u"k1");
    EXPECT_NE(*WorkPendingRefresh(context_) & kPendingNetworkKeyConfirm, 0u);
    PasteInto(page, 2988, u"pasted");
    EXPECT_EQ(Ui::Text(GetDlgItem(page, 2988)), u"k1");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  // A different key: 12014, the key emptied, the sheet kept on its page.
  ui.Then([&](Ui& u, HWND confirm) {
    zwin::test::QueueMessageBoxAnswer(IDOK);
    // k2 differs from k1, so 12014 appears, items 1114 and 1116 are emptied and focus returns to
    // 2988. The k3 round then matches and lets the sheet close.
    TypeInto(u, confirm, 2999, u"k2");
    Press(u, confirm, IDOK);
  });
  ui.Then(Idle);
  ui.Then([&](Ui& u, HWND) {
    EXPECT_EQ(Text(1114), u"");
    EXPECT_EQ(Text(1116), u"");
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 2988));
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{String(12014)});
    TypeInto(u, page, 2988, u"k3");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  ui.Then([&](Ui& u, HWND confirm) {
    TypeInto(u, confirm, 2999, u"k3");
    Press(u, confirm, IDOK);
  });
  ui.Then(Idle);
  ui.ExpectExhaustion(true);
  // The advanced tab alone in a sheet, as the printer's sheet shows it.
  PROPSHEETPAGEW tab = {};
  tab.dwSize = sizeof tab;
  tab.hInstance = ResourceDllGet(context_);
  tab.pszTemplate = MAKEINTRESOURCEW(4019);
  tab.pfnDlgProc = DriverPageProc;
  // lParam carries the context, so DriverPageProc works on this test's settings.
  tab.lParam = reinterpret_cast<LPARAM>(context_);
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof header;
  // Without an Apply button, OK is the only commit, so the key check runs exactly at the presses
  // above.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hInstance = tab.hInstance;
  header.pszCaption = PrinterNameGet(context_);
  header.nPages = 1;
  header.ppsp = &tab;
  PropertySheetW(&header);
  // After the sheet closes, 1114 holds k3, 1116 is empty and the pending bit is clear.
  EXPECT_EQ(Text(1114), u"k3");
  EXPECT_EQ(Text(1116), u"");
  EXPECT_EQ(*WorkPendingRefresh(context_) & kPendingNetworkKeyConfirm, 0u);
}

}  // namespace
