// Document events: the answers, and escape 122 with the localised texts as
// the graphics driver receives it.
#include "entry/document_events.h"
#include "recdrv/recdrv.h"
#include "ui_fixture.h"
#include "zwin/gdi/harness.h"

namespace ui_test {
namespace {

// Documents run through the GDI harness with the recording driver in place of the graphics
// library, so the escapes DrvDocumentEvent sends can be read back.
class DocumentEventsTest : public UiTest {
 protected:
  // A document started through the harness with the recording driver as
  // the graphics library and zelmui.dll's DrvDocumentEvent: the input of
  // every escape 122 the driver received.
  std::vector<std::vector<BYTE>> StartDocument(std::vector<std::string>* events = nullptr) {
    // The recording driver is copied into the driver directory and also loaded by the test to
    // reach its RecEscapeInput export.
    std::u16string rec = zwin::setup::DriverDirectory() + u"zgrec.dll";
    EXPECT_TRUE(zwin::test::InstallBuiltModule(RECDRV_FILE_NAME, rec.c_str()));
    HMODULE recModule = LoadLibraryW(rec.c_str());
    EXPECT_NE(recModule, nullptr);
    auto escapeInput = reinterpret_cast<PFN_RecEscapeInput>(
        reinterpret_cast<void (*)()>(GetProcAddress(recModule, "RecEscapeInput")));
    zwin::gdi::HarnessSetup setup;
    setup.printer = name_;
    setup.driverModule = rec;
    zwin::gdi::Harness* h = zwin::gdi::CreateHarness(setup);
    // seen is static so the non-capturing lambda can reach the caller's list; it is reset to null
    // before returning, so a later call without a list records nothing stale.
    static std::vector<std::string>* seen;
    seen = events;
    zwin::gdi::SetHarnessDocumentEvent(h, [](HANDLE p, HDC dc, int e, ULONG ci, PVOID i, ULONG co, PVOID o) -> int {
      if (seen) seen->push_back(std::to_string(e));
      // The real DrvDocumentEvent is taken from the loaded zelmui.dll on each call, so every event
      // passes through the driver after its number is recorded.
      static PFN_DrvDocumentEvent real;
      real = reinterpret_cast<PFN_DrvDocumentEvent>(
          reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(u"zelmui.dll"), "DrvDocumentEvent")));
      return real(p, dc, e, ci, i, co, o);
    });
    // Load, enable, start, one page, end and disable give the full event order checked in
    // EventsInGdisOrderAndTheTexts.
    EXPECT_TRUE(zwin::gdi::HarnessLoad(h));
    EXPECT_TRUE(zwin::gdi::HarnessEnable(h));
    EXPECT_TRUE(zwin::gdi::HarnessStartDoc(h, u"doc"));
    zwin::gdi::PageSpec page;
    EXPECT_TRUE(zwin::gdi::HarnessPage(h, page, nullptr));
    EXPECT_TRUE(zwin::gdi::HarnessEndDoc(h));
    zwin::gdi::HarnessDisable(h);
    std::vector<std::vector<BYTE>> texts;
    // The recording is walked by index until RecEscapeInput answers 0xFFFFFFFF; the first call per
    // index gets only the escape number and size, and only escape 122 is read in full.
    for (ULONG i = 0;; ++i) {
      ULONG escape = 0;
      ULONG size = escapeInput(i, &escape, nullptr, 0);
      if (size == 0xFFFFFFFFu) break;
      if (escape != 122) continue;
      std::vector<BYTE> bytes(size);
      escapeInput(i, nullptr, bytes.data(), size);
      texts.push_back(bytes);
    }
    // The harness and library are released only after the loop, since it reads through recModule.
    zwin::gdi::DeleteHarness(h);
    seen = nullptr;
    FreeLibrary(recModule);
    return texts;
  }

  // The row is copied out with memcpy because the byte vector gives no alignment for
  // EscapeStringRow; row n starts at n times the row size.
  static std::u16string Text(const std::vector<BYTE>& table, int row) {
    EscapeStringRow r;
    std::memcpy(&r, table.data() + row * sizeof(EscapeStringRow), sizeof(r));
    return std::u16string(r.text);
  }
  static WORD Key(const std::vector<BYTE>& table, int row) {
    EscapeStringRow r;
    std::memcpy(&r, table.data() + row * sizeof(EscapeStringRow), sizeof(r));
    return r.key;
  }
};

TEST_F(DocumentEventsTest, Answers) {
  auto event = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  const struct {
    int event;
    int answer;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {5, 1}, {6, 1}, {8, 0}, {11, 0}, {13, 1}, {0x10000 | 6, 1}, {7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(event(printer_, nullptr, c.event, 0, nullptr, 0, nullptr), c.answer) << "event " << c.event;
}

TEST_F(DocumentEventsTest, EventsInGdisOrderAndTheTexts) {
  SetText(u"HelpFileName", u"zelmui_us.hlp");
  std::vector<std::string> events;
  std::vector<std::vector<BYTE>> sent = StartDocument(&events);
  EXPECT_EQ(events, (std::vector<std::string>{"1", "2", "5", "11", "13", "6", "7", "8", "10"}));
  // One escape 122 is expected per document, a 2104-byte table whose first three rows carry keys
  // 731, 733 and 735 and non-empty texts, with key 0 in the fourth row.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 2104u);
  EXPECT_EQ(Key(sent[0], 0), 731);
  EXPECT_EQ(Key(sent[0], 1), 733);
  EXPECT_EQ(Key(sent[0], 2), 735);
  EXPECT_EQ(Key(sent[0], 3), 0);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(Text(sent[0], row).empty()) << row;
}

TEST_F(DocumentEventsTest, RefusedTextLibraryNamesSendEmptyTexts) {
  // Null deletes HelpFileName; the rest are names TextLibraryName refuses, yet the table still
  // goes out at full size with empty texts and the module count ends where it began.
  const char16_t* names[] = {nullptr, u"..\\zelmui_us.hlp", u"zelmui_us", u"C:zelmui_us.hlp"};
  for (const char16_t* name : names) {
    if (name) {
      SetText(u"HelpFileName", name);
    } else {
      HANDLE admin = nullptr;
      PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      ASSERT_TRUE(OpenPrinterW(name_.data(), &admin, &all));
      DeletePrinterDataW(admin, const_cast<LPWSTR>(u"HelpFileName"));
      ClosePrinter(admin);
    }
    int before = zwin::test::LoadedModuleCount();
    std::vector<std::vector<BYTE>> sent = StartDocument();
    EXPECT_EQ(zwin::test::LoadedModuleCount(), before);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 2104u);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(Text(sent[0], row).empty()) << (name ? "named" : "missing");
  }
}

// Only the part after the last slash or backslash is kept and its last extension becomes .dll, so
// "sub/x.y.hlp" gives "x.y.dll"; a colon, "..", no dot, nothing before the dot or an empty name is
// refused with 0.
TEST(TextLibraryName, FileNamePartOnly) {
  const struct {
    const char16_t* help;
    const char16_t* library;  // null: refused
  } cases[] = {
      {u"zelmui_us.hlp", u"zelmui_us.dll"},
      {u"C:\\Windows\\help\\zelmui_us.hlp", nullptr},  // a colon
      {u"sub\\zelmui_jp.chm", u"zelmui_jp.dll"},
      {u"sub/x.y.hlp", u"x.y.dll"},
      {u"..\\evil.hlp", nullptr},
      {u"a..b.hlp", nullptr},
      {u"nodot", nullptr},
      {u".hlp", nullptr},
      {u"", nullptr},
  };
  for (const auto& c : cases) {
    WCHAR out[260] = {};
    int r = TextLibraryName(c.help, out, 260);
    if (!c.library) {
      EXPECT_EQ(r, 0);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(std::u16string(out), std::u16string(c.library));
    }
  }
  WCHAR small[6];
  // Six characters cannot hold "abc.dll" and its terminator, eight in all, so the call is refused.
  EXPECT_EQ(TextLibraryName(u"abc.hlp", small, 6), 0);
}

}  // namespace
}  // namespace ui_test
