// Printer escapes on a device of the graphics library: what each answers,
// what it stores, and that no escape reads past the caller's input or
// writes past its output (buffers are exactly as large as claimed, with a
// sentinel behind them).
#include <cstring>

#include "doc_fixture.h"
#include "escape/escape.h"
#include "jobtext/job_text.h"
#include "settings/names.h"
#include "settings/item_access.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace gr_doc_test {
namespace {

// Each test starts with the sample installed and d_ enabled; TearDown disables and closes it
// before the base removes the driver.
class EscapeTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Install();
    ASSERT_TRUE(EnableDevice(&d_));
  }
  void TearDown() override {
    DisableDevice(&d_);
    if (d_.printer) ClosePrinter(d_.printer);
    DocTest::TearDown();
  }

  ULONG Esc(ULONG escape, const void* in, ULONG inBytes, void* out = nullptr, ULONG outBytes = 0) {
    // DrvEscape takes a non-const input pointer, hence the cast; the output defaults to none.
    return DrvEscape(&d_.surface, escape, inBytes, const_cast<void*>(in), outBytes, out);
  }
  ULONG EscText(ULONG escape, const std::string& text) {
    // inBytes counts the terminating zero, so the escape sees a zero-terminated string.
    return Esc(escape, text.c_str(), static_cast<ULONG>(text.size() + 1));
  }
  std::string Field(WORD item) {
    ItemRecord* record = ItemFind(d_.pdev()->settings, item);
    const BYTE* field = ItemValuePtr(d_.pdev()->settings, record);
    if (!field) return "<none>";
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field),
                                                                      StorageSize(record->storage)));
  }
  // StartDoc opens a spooler job and a driver document; if DrvStartDoc refuses, it returns 0
  // without aborting the spooler job.
  DWORD StartDoc() {
    std::u16string name = u"Doc";
    DOC_INFO_1W info = {name.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(d_.printer, 1, reinterpret_cast<BYTE*>(&info));
    return DrvStartDoc(&d_.surface, name.data(), job) ? job : 0;
  }
  void EndDoc() {
    DrvEndDoc(&d_.surface, 0);
    EndDocPrinter(d_.printer);
  }

  Device d_;
};

// Each case sets firstPageSuppressed itself, so no case depends on an earlier one; 19 is answered
// 1 only with it set.
TEST_F(EscapeTest, QueryEscapeSupport) {
  struct Case {
    WORD asked;
    WORD firstPageSuppressed;
    ULONG inBytes;
    ULONG answer;
  } cases[] = {
      {17, 0, 2, 999}, {19, 0, 2, 0}, {19, 1, 2, 1}, {10, 0, 2, 0}, {111, 0, 2, 1},
      {126, 0, 2, 1},  {127, 0, 2, 0}, {141, 0, 2, 1}, {17, 0, 1, 0},  // a 1-byte input is no number
  };
  for (const Case& c : cases) {
    d_.pdev()->firstPageSuppressed = c.firstPageSuppressed;
    EXPECT_EQ(c.answer, Esc(kGrEscQueryEscSupport, &c.asked, c.inBytes)) << c.asked << " " << c.inBytes;
  }
  EXPECT_EQ(0u, Esc(kGrEscQueryEscSupport, nullptr, 0));
}

// The cases show the count clamped to 1..999: 0 and -3 store 1, 5000 stores 999, and the stored
// value is echoed as 4 bytes.
TEST_F(EscapeTest, SetCopyCountClampsStoresAndEchoes) {
  struct Case {
    LONG count;
    WORD stored;
  } cases[] = {{0, 1}, {5000, 999}, {-3, 1}, {7, 7}};
  for (const Case& c : cases) {
    BYTE out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(1u, Esc(kGrEscSetCopyCount, &c.count, 4, out, 4));
    DWORD echoed;
    std::memcpy(&echoed, out, 4);
    EXPECT_EQ(static_cast<DWORD>(c.stored), echoed);
    // The fifth byte stays untouched: the echo writes exactly 4 bytes.
    EXPECT_EQ(0xEE, out[4]);
    EXPECT_EQ(c.stored, d_.pdev()->copies);
    EXPECT_EQ(static_cast<ULONGLONG>(c.stored), ItemGet(d_.pdev()->settings, 12, nullptr));
  }
  // No input, a short input: failed. A 2-byte output is too small for the echo.
  EXPECT_EQ(kGrEscapeFailed, Esc(kGrEscSetCopyCount, nullptr, 0));
  LONG three = 3;
  EXPECT_EQ(kGrEscapeFailed, Esc(kGrEscSetCopyCount, &three, 2));
  BYTE small[2] = {0xEE, 0xEE};
  // With an output too small for the echo the escape still succeeds and stores the count, but
  // writes nothing.
  EXPECT_EQ(1u, Esc(kGrEscSetCopyCount, &three, 4, small, 2));
  EXPECT_EQ(0xEE, small[0]);
  EXPECT_EQ(3, d_.pdev()->copies);
}

// Every written value needs room for its terminating zero: "ZELM" takes 5 bytes, the build name 26
// and the library name 12. One byte less answers 0 and writes nothing. A byte past each buffer
// checks for overruns.
TEST_F(EscapeTest, OutputsNeedRoomForWhatIsWritten) {
  d_.pdev()->printableWidth = 4760;
  d_.pdev()->printableLength = 6776;
  d_.pdev()->offsetX = 100;
  d_.pdev()->offsetY = 118;
  // Stored as UTF-16, but the cases show the escape answering in single-byte text.
  std::memcpy(d_.pdev()->outputLibraryName, u"zelmspl.DLL", sizeof(u"zelmspl.DLL"));
  struct Case {
    ULONG escape;
    ULONG bytes;
    ULONG answer;
    std::string written;
  } cases[] = {
      {kGrEscGetTechnology, 5, 1, std::string("ZELM", 5)},
      {kGrEscGetTechnology, 4, 0, ""},
      {kGrEscBuildName, 26, 1, std::string("PLAKEN.LIB MASTER 1.66.07", 26)},
      {kGrEscBuildName, 25, 0, ""},
      {kGrEscOutputLibraryName, 12, 1, std::string("zelmspl.DLL", 12)},
      {kGrEscOutputLibraryName, 11, 0, ""},
      {kGrEscPrintableArea, 15, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out(c.bytes + 1, 0xEE);
    EXPECT_EQ(c.answer, Esc(c.escape, nullptr, 0, out.data(), c.bytes)) << c.escape << " " << c.bytes;
    if (!c.written.empty()) EXPECT_EQ(c.written, std::string(out.begin(), out.begin() + c.written.size()));
    else EXPECT_EQ(0xEE, out[0]);
    EXPECT_EQ(0xEE, out[c.bytes]) << c.escape;
  }
  for (bool pageOpen : {false, true}) {
    if (pageOpen) d_.pdev()->flags |= GR_PDEV_PAGE_OPEN;
    float area[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(1u, Esc(kGrEscPrintableArea, nullptr, 0, area, 16));
    EXPECT_EQ(4760.0f, area[0]);
    EXPECT_EQ(6776.0f, area[1]);
    // The offsets are reported only while GR_PDEV_PAGE_OPEN is set, otherwise 0.
    EXPECT_EQ(pageOpen ? 100.0f : 0.0f, area[2]);
    EXPECT_EQ(pageOpen ? 118.0f : 0.0f, area[3]);
    EXPECT_EQ(-1.0f, area[4]);
  }
  // The flag is cleared again so the device is left as SetUp made it.
  d_.pdev()->flags &= ~GR_PDEV_PAGE_OPEN;
}

// Escapes 119, 120 and 126 return items 13, 209 and 243 as a 2-byte value; with 1 byte or no
// output they still answer 1 but write nothing.
TEST_F(EscapeTest, ReadingEscapesWriteTwoBytesWhenThereIsRoom) {
  ItemSet(d_.pdev()->settings, 13, 4);
  ItemSet(d_.pdev()->settings, 209, 2);
  ItemSet(d_.pdev()->settings, 243, 1);
  struct Case {
    ULONG escape;
    WORD value;
  } cases[] = {{119, 4}, {120, 2}, {126, 1}};
  for (const Case& c : cases) {
    BYTE out[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(1u, Esc(c.escape, nullptr, 0, out, 2));
    WORD value;
    std::memcpy(&value, out, 2);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(0xEE, out[2]);
    BYTE one = 0xEE;
    EXPECT_EQ(1u, Esc(c.escape, nullptr, 0, &one, 1));
    EXPECT_EQ(0xEE, one);
    EXPECT_EQ(1u, Esc(c.escape, nullptr, 0, nullptr, 0));
  }
}

TEST_F(EscapeTest, TextEscapesCutToTheItem) {
  EXPECT_EQ(1u, EscText(112, "ABCDEFGHIJKLMNOP"));
  EXPECT_EQ("ABCDEFGHIJKLMNOP", Field(204));
  // Item 204 holds 16 characters: the 20-character text is cut to its first 16.
  EXPECT_EQ(1u, EscText(112, "ABCDEFGHIJKLMNOPQRST"));
  EXPECT_EQ("ABCDEFGHIJKLMNOP", Field(204));
  // An input without its zero ends with the input.
  EXPECT_EQ(1u, Esc(111, "12345678", 4));
  EXPECT_EQ("1234", Field(203));
  // No input clears the item.
  EXPECT_EQ(1u, Esc(111, nullptr, 0));
  EXPECT_EQ("", Field(203));
  struct Case {
    ULONG escape;
    WORD item;
  } rows[] = {{113, 207}, {114, 202}, {115, 206}, {116, 231}, {118, 208}, {123, 1112}, {124, 1114}, {125, 1113}};
  for (const Case& c : rows) {
    EXPECT_EQ(1u, EscText(c.escape, "v" + std::to_string(c.escape)));
    EXPECT_EQ("v" + std::to_string(c.escape), Field(c.item));
  }
  // Only "42" lies inside the 2-byte input, so the 'x' is never read and item 232 gets 42.
  EXPECT_EQ(1u, Esc(117, "42x", 2));
  EXPECT_EQ(42u, ItemGet(d_.pdev()->settings, 232, nullptr));
}

TEST_F(EscapeTest, TextEscapeKeepsADoubleByteCharacterWhole) {
  // Code page 932 makes 0x82 a lead byte, so the escape has to treat 0x82 0xA0 as one character.
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  // Seven single bytes, then a lead byte at the eighth: the pair would end
  // past the item's 8 characters, so it is left out.
  std::string code = "1234567\x82\xA0";
  EXPECT_EQ(1u, EscText(111, code));
  EXPECT_EQ("1234567", Field(203));
  // Six single bytes plus the pair make exactly 8, so the pair is kept.
  EXPECT_EQ(1u, EscText(111, "123456\x82\xA0"));
  EXPECT_EQ("123456\x82\xA0", Field(203));
}

TEST_F(EscapeTest, SettingsIniPathIsTheOneTheContextReads) {
  std::u16string path = u"C:\\app\\job.ini";
  // The input is UTF-16: 14 characters plus the zero is 30 bytes.
  EXPECT_EQ(1u, Esc(121, path.c_str(), static_cast<ULONG>((path.size() + 1) * 2)));
  EXPECT_EQ(path, std::u16string(UserIniPath(d_.pdev()->settings)));
  // At most the input's characters.
  EXPECT_EQ(1u, Esc(121, path.c_str(), 8));
  EXPECT_EQ(u"C:\\a", std::u16string(UserIniPath(d_.pdev()->settings)));
  // The job text's INIFILE line reads it, as DrvStartDoc's "PrnMethod" check does.
  ASSERT_EQ(1u, Esc(121, path.c_str(), static_cast<ULONG>((path.size() + 1) * 2)));
  DWORD job = StartDoc();
  ASSERT_NE(0u, job);
  ASSERT_TRUE(DrvStartPage(&d_.surface));
  ASSERT_TRUE(DrvSendPage(&d_.surface));
  EndDoc();
  // The job text goes out as the first block, so the INIFILE line is looked for in blocks[0].
  std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
  ASSERT_FALSE(blocks.empty());
  EXPECT_NE(std::string::npos, blocks[0].payload.find("@PJL SET INIFILE = \"C:\\app\\job.ini\""));
}

TEST_F(EscapeTest, EscapeTextsByPosition) {
  // The table is saved whole and restored at the end, so later tests see it unchanged.
  EscapeStringRow saved[kEscapeTextRows + 1];
  std::memcpy(saved, EscapeTextTable, sizeof(saved));
  std::vector<EscapeStringRow> rows(5);
  std::memset(rows.data(), 0, rows.size() * sizeof(EscapeStringRow));
  const char16_t* texts[] = {u"first", u"second", u"third", u"fourth"};
  for (int i = 0; i < 4; ++i) {
    rows[i].key = static_cast<WORD>(900 + i);  // keys do not matter
    std::memcpy(rows[i].text, texts[i], (zwin_wcslen(texts[i]) + 1) * 2);
  }
  // Five rows are given: four texts and a zeroed fifth; texts are copied by position, while the
  // keys of the input rows are ignored.
  EXPECT_EQ(1u, Esc(122, rows.data(), 5 * sizeof(EscapeStringRow)));
  EXPECT_EQ(u"first", std::u16string(EscapeTextTable[0].text));
  EXPECT_EQ(u"second", std::u16string(EscapeTextTable[1].text));
  EXPECT_EQ(u"third", std::u16string(EscapeTextTable[2].text));
  // Row 0 keeps its own key, 731, not the 900 given.
  EXPECT_EQ(731, EscapeTextTable[0].key);
  EXPECT_EQ(0, EscapeTextTable[3].key);
  // A table that claims more rows than its size holds: only whole rows given.
  std::memcpy(rows[0].text, u"one", 8);
  std::memcpy(rows[1].text, u"two", 8);
  // One row plus 10 bytes holds only one whole row, so only row 0 changes and row 1 keeps
  // "second". "one" and its zero take 8 bytes.
  EXPECT_EQ(1u, Esc(122, rows.data(), sizeof(EscapeStringRow) + 10));
  EXPECT_EQ(u"one", std::u16string(EscapeTextTable[0].text));
  EXPECT_EQ(u"second", std::u16string(EscapeTextTable[1].text));
  EXPECT_EQ(1u, Esc(122, nullptr, 0));
  std::memcpy(EscapeTextTable, saved, sizeof(saved));
}

TEST_F(EscapeTest, InvalidDeviceAndUnknownEscape) {
  // A surface whose dhpdev is null is refused with ERROR_INVALID_PARAMETER.
  SURFOBJ bad = {};
  SetLastError(0);
  EXPECT_EQ(0u, DrvEscape(&bad, 20, 0, nullptr, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0u, Esc(10, nullptr, 0));
  EXPECT_EQ(0u, Esc(4122, nullptr, 0));
}

TEST_F(EscapeTest, PassthroughWritesRawBytes) {
  // A 2-byte little-endian count, here 4, followed by the bytes to write.
  std::vector<BYTE> raw = {4, 0, 'R', 'A', 'W', '!'};
  // Not offered without firstPageSuppressed; no output bound without a document.
  EXPECT_EQ(0u, Esc(kGrEscPassthrough, raw.data(), 6));
  d_.pdev()->firstPageSuppressed = 1;
  EXPECT_EQ(kGrEscapeFailed, Esc(kGrEscPassthrough, raw.data(), 6));
  DWORD job = StartDoc();
  ASSERT_NE(0u, job);
  ASSERT_TRUE(DrvStartPage(&d_.surface));
  // Page 1's records are dropped by the flush; the bytes go out unframed.
  ASSERT_NE(nullptr, GrReserveCommand(&d_.pdev()->stream, 16));
  // The answer is the number of bytes written, 4.
  EXPECT_EQ(4u, Esc(kGrEscPassthrough, raw.data(), 6));
  // A count beyond the input: nothing written.
  std::vector<BYTE> longCount = {9, 0, 'x', 'y'};
  // The count 9 exceeds the 2 bytes that follow; a 1-byte input has no whole count.
  EXPECT_EQ(0u, Esc(kGrEscPassthrough, longCount.data(), 4));
  EXPECT_EQ(0u, Esc(kGrEscPassthrough, raw.data(), 1));
  ASSERT_TRUE(DrvSendPage(&d_.surface));
  EndDoc();
  std::string bytes = ReadMachineFile(JobFile(job));
  std::vector<Block> blocks = Blocks(bytes);
  EXPECT_EQ("F3 F3", Order(blocks).substr(0, 5));
  EXPECT_EQ(std::string::npos, bytes.find("xy"));
  size_t at = bytes.find("RAW!");
  ASSERT_NE(std::string::npos, at);
  // Right behind the job text blocks, with no block head of its own.
  size_t textEnd = 0;
  // Each block is an 8-byte head plus its payload; the raw bytes start right after the first two
  // blocks.
  for (size_t i = 0; i < 2 && i < blocks.size(); ++i) textEnd += 8 + blocks[i].payload.size();
  EXPECT_EQ(textEnd, at);
}

TEST_F(EscapeTest, PassthroughWriteFailureFailsTheNextPage) {
  // The output library reads its knobs through the device's printer handle.
  DisableDevice(&d_);
  ClosePrinter(d_.printer);
  d_.printer = nullptr;
  SetPrinterDword(u"ZelmSplFailAfter", 8000);
  ASSERT_TRUE(EnableDevice(&d_));
  d_.pdev()->firstPageSuppressed = 1;
  DWORD job = StartDoc();
  ASSERT_NE(0u, job);
  ASSERT_TRUE(DrvStartPage(&d_.surface));
  std::vector<BYTE> raw(2 + 9000, 'r');
  // 9000 is 0x2328: low byte 0x28 first, then 0x23.
  raw[0] = static_cast<BYTE>(9000 & 0xFF);
  raw[1] = static_cast<BYTE>(9000 >> 8);
  // With ZelmSplFailAfter at 8000, the 9000-byte write fails.
  EXPECT_EQ(kGrEscapeFailed, Esc(kGrEscPassthrough, raw.data(), static_cast<ULONG>(raw.size())));
  DrvSendPage(&d_.surface);
  // The failed write surfaces at the next DrvStartPage, after DrvSendPage, whose result is not
  // checked.
  EXPECT_FALSE(DrvStartPage(&d_.surface));
  DrvEndDoc(&d_.surface, ED_ABORTDOC);
  AbortPrinter(d_.printer);
}

}  // namespace
}  // namespace gr_doc_test
