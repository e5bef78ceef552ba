// Messages: the composer's caption, arguments and surrounding texts, the
// formatter's directives, the system-error box and the progress dialog.
#include <gtest/gtest.h>

#include <string>

#include "common/store/settings_files_fixture.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "zwin/errors.h"

namespace {

using files_test::SettingsFilesTest;

// Each test starts with one context made in SetUp. The assertion ends the test early when the
// context cannot be made, so every test body may use context_ without a null check.
class UiMessages : public SettingsFilesTest {
 protected:
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
  }
  // The buffer is zeroed first, so an id the loader cannot fill comes back as an empty string.
  std::u16string Loaded(WORD id) {
    WCHAR text[kUiMessageChars] = {};
    DrvLoadString(context_, id, text, kUiMessageChars, TRUE);
    return text;
  }
  // Clears earlier boxes and queues the answer the next box returns. It then checks that
  // ShowUiMessage hands that answer back and that exactly one box appeared. When no box appeared,
  // an empty record is returned, so callers compare fields instead of reading past the end.
  zwin::test::MessageBoxRecord Show(const UiMessageSpec& spec, int answer = IDOK) {
    zwin::test::ClearMessageBoxes();
    zwin::test::QueueMessageBoxAnswer(answer);
    EXPECT_EQ(answer, ShowUiMessage(context_, &spec, nullptr));
    auto boxes = zwin::test::MessageBoxes();
    EXPECT_EQ(1u, boxes.size());
    return boxes.empty() ? zwin::test::MessageBoxRecord{} : boxes[0];
  }
  SettingsContext* context_ = nullptr;
};

TEST_F(UiMessages, WrappersCaptionWithThePrinterName) {
  // Guards against a missing string: with an empty text, the comparisons below would pass on two
  // empty values.
  ASSERT_FALSE(Loaded(7002).empty());
  struct Case {
    int (*show)(SettingsContext*, HWND, WORD);
    UINT style;
    int answer;
  };
  // 0x30 is the warning icon with an OK button, and 0x31 adds OK-Cancel. The Cancel answer shows
  // that the wrapper returns what the box answered rather than a fixed value.
  const Case cases[] = {{ShowUiWarning, 0x30, IDOK}, {ShowUiWarningOkCancel, 0x31, IDCANCEL}};
  for (const Case& c : cases) {
    zwin::test::ClearMessageBoxes();
    zwin::test::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(c.answer, c.show(context_, nullptr, 7002));
    auto boxes = zwin::test::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Loaded(7002), boxes[0].text);
    EXPECT_EQ(std::u16string(u"ZELM Test"), boxes[0].caption);
    EXPECT_EQ(c.style, boxes[0].style);
  }
  zwin::test::ClearMessageBoxes();
  zwin::test::QueueMessageBoxAnswer(IDOK);
  // The styled variant passes its style through as given, here 0x40, the information icon.
  ShowUiMessageStyled(context_, nullptr, 7004, 0x40, 0);
  EXPECT_EQ(0x40u, zwin::test::MessageBoxes()[0].style);
}

TEST_F(UiMessages, ArgumentsAndSurroundingTexts) {
  const std::u16string templ = Loaded(10023);  // one "%s"
  ASSERT_NE(std::u16string::npos, templ.find(u"%s"));
  // head and tail are the template's text around its only %s, so each expected text is built from
  // the loaded template itself.
  const std::u16string head = templ.substr(0, templ.find(u"%s"));
  const std::u16string tail = templ.substr(templ.find(u"%s") + 2);

  UiMessageSpec spec{};
  spec.messageId = 10023;
  spec.iconFlags = 0x30;
  spec.argumentKind = kUiArgString;
  spec.argument = u"C:\\x.qst";
  EXPECT_EQ(head + u"C:\\x.qst" + tail, Show(spec).text);

  const WORD values[9] = {7, 8, 9, 10, 11, 12, 13, 14, 15};
  spec.argumentKind = kUiArgValues;
  spec.argument = values;
  // With values, only the first one fills the single directive: counts 3 and 9 both yield 7, and
  // the extra values are ignored.
  for (WORD count : {3, 9}) {
    spec.argumentCount = count;
    EXPECT_EQ(head + u"7" + tail, Show(spec).text);
  }

  spec.argumentKind = kUiArgNone;
  spec.argument = nullptr;
  spec.messageId = 7002;
  spec.textBefore = u"A";
  spec.textAfter = u"B";
  // Each surrounding text is set off by a blank line, and the after-text ends with one too: A, CR
  // LF CR LF, message, CR LF CR LF, B, CR LF CR LF.
  EXPECT_EQ(u"A\r\n\r\n" + Loaded(7002) + u"\r\n\r\nB\r\n\r\n", Show(spec).text);

  // Texts near the template's size: the composed text is whole.
  const std::u16string before(1023, u'b'), after(1023, u'a');
  spec.textBefore = before.c_str();
  spec.textAfter = after.c_str();
  // The expected text keeps all 1023 characters on both sides, so any cut of the composed text
  // fails the comparison.
  EXPECT_EQ(before + u"\r\n\r\n" + Loaded(7002) + u"\r\n\r\n" + after + u"\r\n\r\n", Show(spec).text);
}

TEST_F(UiMessages, RefusedRequestsShowNothing) {
  const WORD value = 1;
  // noKind points at an argument but keeps the zeroed argumentKind, and noValues asks for values
  // with argumentCount still zero. Both of them, and a null spec, must return 0 without showing a
  // box.
  UiMessageSpec noKind{};
  noKind.messageId = 7002;
  noKind.argument = &value;
  UiMessageSpec noValues = noKind;
  noValues.argumentKind = kUiArgValues;
  zwin::test::ClearMessageBoxes();
  EXPECT_EQ(0, ShowUiMessage(context_, nullptr, nullptr));
  EXPECT_EQ(0, ShowUiMessage(context_, &noKind, nullptr));
  EXPECT_EQ(0, ShowUiMessage(context_, &noValues, nullptr));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
}

TEST_F(UiMessages, FormatterSubstitutesOnlyTheValuesGiven) {
  struct Case {
    const char16_t* format;
    const char16_t* text;
    std::vector<WORD> values;
    const char16_t* expected;
  };
  // Missing values leave their fields empty (1-2--). %s takes the text when one is given and a
  // value otherwise, without using up a value (t/6). %% gives one percent sign, and an unknown
  // directive or a lone trailing percent is copied as written.
  const Case cases[] = {
      {u"%d-%d-%d", nullptr, {1, 2, 3}, u"1-2-3"},
      {u"%d-%d-%d-%d", nullptr, {1, 2}, u"1-2--"},
      {u"%s and %s", nullptr, {4, 5}, u"4 and 5"},
      {u"%s/%d", u"t", {6}, u"t/6"},
      {u"%s %s %s", u"only", {}, u"only  "},
      {u"100%% %x %X %04u %-3d|", nullptr, {255, 255, 7, 1}, u"100% ff FF 0007 1  |"},
      {u"%q stays", nullptr, {1}, u"%q stays"},
      {u"end %", nullptr, {1}, u"end %"},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    UiFormatMessage(out, 64, c.format, c.text, c.values.data(), static_cast<int>(c.values.size()));
    EXPECT_EQ(std::u16string(c.expected), std::u16string(out)) << files_test::Narrow(c.format);
  }
  WCHAR small[5];
  // A five-character buffer holds four characters and the terminator: abcdefgh is cut to abcd, and
  // the return counts the four written.
  EXPECT_EQ(4, UiFormatMessage(small, 5, u"%s", u"abcdefgh", nullptr, 0));
  EXPECT_EQ(u"abcd", std::u16string(small));
}

TEST_F(UiMessages, SystemErrorTexts) {
  zwin::test::ClearMessageBoxes();
  // An id the system has no text for returns 1 without showing anything.
  EXPECT_EQ(1, ShowSystemErrorMessage(context_, 0x7777, nullptr));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
  zwin::test::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(1, ShowSystemErrorMessage(context_, ERROR_ACCESS_DENIED, nullptr));
  auto boxes = zwin::test::MessageBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Access is denied.\r\n", boxes[0].text);
  EXPECT_EQ(std::u16string(u"ZELM Test"), boxes[0].caption);
  EXPECT_EQ(0x30u, boxes[0].style);

  WCHAR* text = nullptr;
  // The system formatter has no text for 0x7777 either, and fails with ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0x7777, 0,
                               reinterpret_cast<WCHAR*>(&text), 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND), GetLastError());
  WCHAR fixed[8];
  // Eight characters cannot hold the 19-character access-denied text, so the call fails with 0.
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, fixed, 8, nullptr));
}

// An entry without a user silences the thread: no box, no dialog, and a
// question answers with its default button as an unanswered box would.
TEST_F(UiMessages, SilencedThreadShowsNothingAndTakesTheDefaultButton) {
  // Each button set answers with its default: the first button, unless MB_DEFBUTTON2 or
  // MB_DEFBUTTON3 picks another.
  struct Case {
    WORD buttons;
    int answer;
  } const cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
  };
  zwin::test::ClearMessageBoxes();
  // Two entries and one leave keep the thread silenced, which shows that entries are counted
  // rather than kept as a single flag.
  UiSilenceEnter();
  UiSilenceEnter();  // nested entries
  UiSilenceLeave();
  for (const Case& c : cases)
    EXPECT_EQ(c.answer, ShowUiWarningWithButtons(context_, nullptr, 7002, c.buttons)) << c.buttons;
  EXPECT_EQ(IDOK, ShowUiWarningWithString(context_, nullptr, 10023, u"C:\\x.qst"));
  EXPECT_EQ(1, ShowSystemErrorMessage(context_, ERROR_ACCESS_DENIED, nullptr));
  // The progress dialog is not created while the thread is silenced, so the caller receives null.
  EXPECT_EQ(nullptr, ProgressDialogOpen(context_, 7004));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
  UiSilenceLeave();
  // The second leave balances the count; after it, a queued answer is shown and returned again.
  EXPECT_EQ(0, IsUiSilenced());
  zwin::test::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(IDCANCEL, ShowUiWarningOkCancel(context_, nullptr, 7002));
  EXPECT_EQ(1u, zwin::test::MessageBoxes().size());
}

TEST_F(UiMessages, ProgressDialogOpensFromItsTemplate) {
  HWND dialog = ProgressDialogOpen(context_, 7004);
  EXPECT_NE(nullptr, dialog);
  ProgressDialogClose(dialog);
  // Passing null to close is exercised, matching the null that open returns while the thread is
  // silenced.
  ProgressDialogClose(nullptr);
}

}  // namespace
