// The job text on a settings context of a described model: every formatter
// and special kind against golden text, the count walk against the fill
// walk, outside values that try to add PJL lines, and two threads formatting
// different page forms.
#include <cstring>
#include <thread>

#include "doc_fixture.h"
#include "jobtext/job_text.h"
#include "model/mdl_cache.h"
#include "modules/chapter_table.h"
#include "settings/font_lists.h"
#include "settings/names.h"
#include "settings/item_access.h"

namespace gr_doc_test {
namespace {

// Model text installed by SetUp. JobStart writes its items and literals in listed order. PageStart
// holds only the chapter switch. PageEnd writes the page form and then the device font list.
// Copies and duplex are not declared here, yet they still appear in the expected job text.
constexpr char kModel[] = R"(
*OpenUI *ZVX_IDC_USERCODE_EDIT_USERCODE: String
*OptionCommand: { "@PJL SET USERCODE = <22>" "<22> <0D0A>" }
*StringValue: 8 ASCII
*CloseUI: *ZVX_IDC_USERCODE_EDIT_USERCODE

*OpenUI *ZVX_IDC_USERCODE_EDIT_USERCODE 2: String
*OptionCommand: { "@PJL SET USERCODE2 = " " <0D0A>" }
*CloseUI: *ZVX_IDC_USERCODE_EDIT_USERCODE

*OpenUI *ZVX_IDC_PRINTTYPE_EDIT_OWNER: Identity *ZVX_IDC_USERCODE_EDIT_USERCODE
*CloseUI: *ZVX_IDC_PRINTTYPE_EDIT_OWNER

*OpenUI *ZVX_DeviceName: String
*OptionCommand: { "@PJL SET PRINTERNAME = " " <0D0A>" }
*CloseUI: *ZVX_DeviceName

*OpenUI *ZVX_IDC_MARGIN_EDIT_MARGIN: Numeric
*OptionCommand: { "@PJL SET SHIFTX = " " <0D0A>" }
*NumericValue: "3 0 0 99 1 1 10 1"
*CloseUI: *ZVX_IDC_MARGIN_EDIT_MARGIN

*OpenUI *ZVX_IDC_MARGIN_EDIT_MARGIN_TB: Numeric
*OptionCommand: { "@PJL SET SHIFTY = " " <0D0A>" }
*NumericValue: "3 0 0 99 1 1 10 1"
*CloseUI: *ZVX_IDC_MARGIN_EDIT_MARGIN_TB

*% No multiplier and divisor: the margin is not written.
*OpenUI *ZVX_IDC_MARGIN_EDIT_FACE_MM: Numeric
*OptionCommand: { "@PJL SET MARGIN = " " <0D0A>" }
*NumericValue: "3 0 0 99 1 1"
*CloseUI: *ZVX_IDC_MARGIN_EDIT_FACE_MM

*OpenUI *ZVX_IDC_HF_CHOICE_PAGE_FORM: PickOne
*OptionCommand: { "@PJL SET PAGEFORM = <22>" "<22> <0D0A>" }
*ZVX_IDC_HF_CHOICE_PAGE_FORM IDS_HF_PAGE_FORM_NUMONLY: "NUM"
*ZVX_IDC_HF_CHOICE_PAGE_FORM IDS_HF_PAGE_FORM_ALPHABET: "ALPHA"
*ZVX_IDC_HF_CHOICE_PAGE_FORM IDS_HF_PAGE_FORM_HYPHEN: "HYPHEN"
*ZVX_IDC_HF_CHOICE_PAGE_FORM IDS_HF_PAGE_FORM_ALPHABETDOT: "DOT"
*DefaultZVX_IDC_HF_CHOICE_PAGE_FORM: IDS_HF_PAGE_FORM_NUMONLY
*CloseUI: *ZVX_IDC_HF_CHOICE_PAGE_FORM

*OpenUI *ZVX_IDC_CVRMARK_CHOICE_CHAPTER: Boolean
*OptionCommand: { "@PJL SET CHAPTER = " " <0D0A>" }
*ZVX_IDC_CVRMARK_CHOICE_CHAPTER True: "ON"
*ZVX_IDC_CVRMARK_CHOICE_CHAPTER False: "OFF"
*DefaultZVX_IDC_CVRMARK_CHOICE_CHAPTER: False
*CloseUI: *ZVX_IDC_CVRMARK_CHOICE_CHAPTER

*OpenUI *ZVX_IDC_CHAPTER_CHOICE_TRAY: PickOne
*ZVX_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY1: "TRAY1"
*ZVX_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY2: "TRAY2"
*ZVX_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY3: "TRAY3"
*DefaultZVX_IDC_CHAPTER_CHOICE_TRAY: IDS_SOURCE_TRAY1
*CloseUI: *ZVX_IDC_CHAPTER_CHOICE_TRAY

*CommandGroup: JobStart {
    Type: StringType 2
    Type: GroupType ZVX_IDC_PRESET_EDIT_COPIES
    Type: GroupType ZVX_IDC_USERCODE_EDIT_USERCODE
    Type: GroupType ZVX_DeviceName
    Type: GroupType ZVX_IDC_MARGIN_EDIT_MARGIN
    Type: GroupType ZVX_IDC_MARGIN_EDIT_MARGIN_TB
    Type: GroupType ZVX_IDC_MARGIN_EDIT_FACE_MM
    Type: GroupType ZVX_IDC_EDIT_CHOICE_DUPLEX
    Command: DuplexOn {
        Type: GroupType ZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE
    }
    Type: StringType 4
}
*CommandGroup: PageStart {
    Type: GroupType ZVX_IDC_CVRMARK_CHOICE_CHAPTER
}
*CommandGroup: PageEnd {
    Type: GroupType ZVX_IDC_HF_CHOICE_PAGE_FORM
    Type: FontType
}
)";

// Text calls a program first with a null buffer and length 0 to get the count, then with a buffer
// of that length to fill it.
typedef int (*TextSource)(SettingsContext*, DWORD, BYTE*, DWORD*);

// Installs a model, opens the installed printer and builds one settings context on it; every test
// then reads job text from context_.
class JobTextTest : public DocTest {
 protected:
  // Virtual so a derived fixture can install another model text; SetUp runs after construction, so
  // the override is the one called.
  virtual const char* Model() const { return kModel; }
  void SetUp() override {
    DocTest::SetUp();
    // The model is installed first; the printer is then opened by kPrinterName.
    Install(SampleWith(Model()));
    // Full access is asked for because a later test writes printer data through printer_.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, &defaults));
    // The same handle goes to both printer arguments; a null result stops the test before any use
    // of context_.
    context_ = SettingsContextCreateBasic(printer_, printer_, 0x10000);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    // Each release is guarded because an assertion in SetUp can return before the handle or
    // context exists; the context goes before the printer handle it was created from.
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    if (printer_) ClosePrinter(printer_);
    DocTest::TearDown();
  }

  // The text of a program; also checks that both walks agree.
  std::string Text(TextSource source, SettingsContext* context = nullptr) {
    // With no context given, the fixture's own context is formatted; the thread test passes
    // another.
    if (!context) context = context_;
    DWORD counted = 0;
    // Count walk: a null buffer and zero length, so only the needed size comes back through
    // counted.
    EXPECT_GE(source(context, 0, nullptr, &counted), 0);
    // Nothing to write: the fill walk is skipped and the empty string returned.
    if (counted == 0) return "";
    // Four zero bytes of slack sit past the length given to the source, and the resize below trims
    // them; for example, a count of 30 gives a 34-byte string cut back to 30.
    std::string text(counted + 4, '\0');
    DWORD filled = 0;
    // Fill walk: it must return 0 and report exactly the counted length, which is how any
    // disagreement between the two walks shows up in every test.
    EXPECT_EQ(0, source(context, counted, reinterpret_cast<BYTE*>(text.data()), &filled));
    EXPECT_EQ(counted, filled);
    text.resize(filled);
    return text;
  }

  // Writes an ANSI string straight into the storage of a String item.
  void SetText(WORD item, const char* text) {
    ItemRecord* record = ItemFind(context_, item);
    ASSERT_NE(record, nullptr);
    BYTE* field = ItemValuePtr(context_, record);
    ASSERT_NE(field, nullptr);
    // Clears the whole field first so that no byte of a longer earlier value survives.
    memset(field, 0, StorageSize(record->storage));
    // At most storage size minus one bytes are copied, so the last byte stays zero; for example,
    // with 8 bytes of storage a 12-character text keeps its first 7.
    memcpy(field, text, strnlen(text, StorageSize(record->storage) - 1));
  }

  // Handle from OpenPrinterW, closed in TearDown.
  HANDLE printer_ = nullptr;
  // Context built on printer_, destroyed in TearDown.
  SettingsContext* context_ = nullptr;
};

// Builds one expected SET line: the value exactly as given, then a space before CR LF.
std::string Line(const std::string& name, const std::string& value) { return "@PJL SET " + name + " = " + value + " \r\n"; }

TEST_F(JobTextTest, FormattersAndSpecials) {
  // Item 95, read as shiftDir, picks the sign of each shift: 2 negates x, 3 negates y, 4 negates
  // both and 1 neither.
  struct Case {
    ULONGLONG shiftDir;
    const char* x;
    const char* y;
  } cases[] = {{1, "", ""}, {2, "-", ""}, {3, "", "-"}, {4, "-", "-"}};
  // Short enough to fit the usercode storage, so it shows whole in the quoted USERCODE line.
  SetText(203, "AB12");
  ItemSet(context_, 12, 3);
  ItemSet(context_, 38, 600);
  ItemSet(context_, 98, 5);
  ItemSet(context_, 96, 6);
  ItemSet(context_, 97, 12);
  // The value is read back rather than assumed to be 600, so the expected shifts follow whatever
  // the item holds.
  ULONGLONG resolution = static_cast<DWORD>(ItemGet(context_, 38, nullptr));
  // Shift in output units: if read back as 600, x is 6*10*600/1200 = 30 and y is 12*10*600/1200 =
  // 60.
  std::string x = std::to_string(6 * 10 * resolution / 1200);
  std::string y = std::to_string(12 * 10 * resolution / 1200);
  for (const Case& c : cases) {
    ItemSet(context_, 95, c.shiftDir);
    std::string expected = "@PJL ENTER LANGUAGE = ZELM\r\n"
                           "@PJL SET COPIES = 3 \r\n"
                           "@PJL SET USERCODE = \"AB12\" \r\n" +
                           Line("ZELMDRIVERNAME", "\"ZELM Printer Driver\"") +
                           Line("PRINTERNAME", "\"ZELM Graphics\"") + Line("SHIFTX", c.x + x) +
                           Line("SHIFTY", c.y + y) + Line("DUPLEX", "OFF") + "@PJL COMMENT ZELM PAGE END\r\n";
    // The case value is streamed so that a failure names which direction broke.
    EXPECT_EQ(expected, Text(GrJobStartText)) << c.shiftDir;
  }
}

TEST_F(JobTextTest, OutsideValuesAddNoLine) {
  // A quote, CR and LF inside the value: the expected line has the quote as an apostrophe and CR
  // and LF as one space each, so all of it stays inside the one quoted value.
  SetText(203, "1\"\r\n@PJL");
  std::string text = Text(GrJobStartText);
  EXPECT_NE(std::string::npos, text.find("@PJL SET USERCODE = \"1'  @PJL\" \r\n"));
  // Device fonts come from printer data.
  void* rows = FontListAlloc(3, sizeof(DeviceFontEntry));
  ASSERT_NE(rows, nullptr);
  auto* fonts = static_cast<DeviceFontEntry*>(rows);
  fonts[0].fontId = 12;
  // Fifteen units: the 14 characters plus the terminator.
  memcpy(fonts[0].name, u"Cour\"ier\r\n@PJL", 15 * sizeof(WCHAR));
  fonts[1].fontId = 0xFFFF;
  fonts[2].fontId = 40;
  memcpy(fonts[2].name, u"Letter", 7 * sizeof(WCHAR));
  // The list already held by item 10007 is released before the new one is stored in its place.
  FontListRelease(reinterpret_cast<void*>(static_cast<ULONG_PTR>(ItemGet(context_, 10007, nullptr))));
  ItemSet(context_, 10007, reinterpret_cast<ULONG_PTR>(rows));
  // Item 10006 is set to the row count, 3, which includes the row that is left out of the output.
  ItemSet(context_, 10006, 3);
  // The page form comes first, as listed in PageEnd; rows are joined as id+name with a slash
  // between them.
  EXPECT_EQ("@PJL SET PAGEFORM = \"NUM\" \r\n"
            "@PJL SET DEVFONTID = \"12+Cour'ier  @PJL/40+Letter\" \r\n",
            Text(GrPageEndText));
}

TEST_F(JobTextTest, PrinterNameAddsNoLine) {
  // A printer name that carries a quote, CR LF and a whole second command.
  const char16_t name[] = u"Q\"\r\n@PJL SET COPIES = 9";
  zwin::setup::PrinterSpec spec;
  spec.name = name;
  spec.driverName = kDriverName;
  std::string message;
  // The message from AddPrinter is streamed on failure.
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults));
  // A context of its own on the new printer, formatted through Text's context argument.
  SettingsContext* context = SettingsContextCreateBasic(printer, printer, 0x10000);
  ASSERT_NE(context, nullptr);
  std::string text = Text(GrJobStartText, context);
  // The name stays inside the one quoted PRINTERNAME value, with no COPIES line of its own.
  EXPECT_NE(std::string::npos, text.find("@PJL SET PRINTERNAME = \"Q'  @PJL SET COPIES = 9\" \r\n")) << text;
  // Destroyed before its printer is closed, in the same order as TearDown.
  SettingsContextDestroy(context, CTX_DESTROY);
  ClosePrinter(printer);
}

TEST_F(JobTextTest, DeviceFontNamesAreCutAt32Bytes) {
  void* rows = FontListAlloc(1, sizeof(DeviceFontEntry));
  ASSERT_NE(rows, nullptr);
  auto* fonts = static_cast<DeviceFontEntry*>(rows);
  fonts[0].fontId = 7;
  // All kFontNameChars units are 'F', yet the expected line holds only 32 of them, so the cut is
  // at 32 bytes whatever the array's size.
  for (int i = 0; i < kFontNameChars; ++i) fonts[0].name[i] = u'F';
  FontListRelease(reinterpret_cast<void*>(static_cast<ULONG_PTR>(ItemGet(context_, 10007, nullptr))));
  ItemSet(context_, 10007, reinterpret_cast<ULONG_PTR>(rows));
  ItemSet(context_, 10006, 1);
  std::string text = Text(GrPageEndText);
  EXPECT_NE(std::string::npos, text.find("@PJL SET DEVFONTID = \"7+" + std::string(32, 'F') + "\" \r\n"));
}

TEST_F(JobTextTest, PageForm) {
  // Raw 0 has no localised row: its option text. Raw 1 has one: the string
  // resource, or the prefix and suffix alone without the resource library.
  ItemSet(context_, 111, 0);
  // Raw 0 writes the option text of the first choice.
  EXPECT_EQ("@PJL SET PAGEFORM = \"NUM\" \r\n", Text(GrPageEndText));
  ItemSet(context_, 111, 1);
  // Raw 1 before the resource module exists: only the quotes around an empty value.
  EXPECT_EQ("@PJL SET PAGEFORM = \"\" \r\n", Text(GrPageEndText));
  // From here on the string resource is found, so raw 1 and raw 3 write their localised texts.
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
  EXPECT_EQ("@PJL SET PAGEFORM = \"Printed by\" \r\n", Text(GrPageEndText));
  ItemSet(context_, 111, 3);
  EXPECT_EQ("@PJL SET PAGEFORM = \"Document\" \r\n", Text(GrPageEndText));
}

TEST_F(JobTextTest, TwoDevicesFormatTheirOwnPageForms) {
  // The module is installed before either context formats, so both read localised texts.
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
  // A second context on the same printer handle, distinct from context_.
  SettingsContext* other = SettingsContextCreateBasic(printer_, printer_, 0x10000);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, context_);
  // Different raw values, so any text crossing between the contexts breaks one of the
  // expectations.
  ItemSet(context_, 111, 1);
  ItemSet(other, 111, 3);
  std::string a, b;
  // Each flag is written only by its own thread and read after both joins.
  bool aSame = true, bSame = true;
  std::thread first([&] {
    // 200 rounds per thread give the two formatters many chances to overlap.
    for (int i = 0; i < 200; ++i) {
      std::string text = Text(GrPageEndText, context_);
      aSame = aSame && text == "@PJL SET PAGEFORM = \"Printed by\" \r\n";
    }
  });
  std::thread second([&] {
    for (int i = 0; i < 200; ++i) {
      std::string text = Text(GrPageEndText, other);
      bSame = bSame && text == "@PJL SET PAGEFORM = \"Document\" \r\n";
    }
  });
  first.join();
  second.join();
  EXPECT_TRUE(aSame);
  EXPECT_TRUE(bSame);
  // context_ is left to TearDown; only the extra context is destroyed here.
  SettingsContextDestroy(other, CTX_DESTROY);
}

TEST_F(JobTextTest, Chapters) {
  // With the defaults, only the chapter switch is written, as OFF.
  EXPECT_EQ(Line("CHAPTER", "OFF"), Text(GrPageStartText));
  ItemSet(context_, 69, 1);
  ItemSet(context_, 58, 1);
  // With these values the loop below expects an entry at each index from 0 to 5.
  ItemSet(context_, 994, 6);
  ItemSet(context_, 995, 2);
  ItemSet(context_, 996, 6);
  // Fields per row: start page, tray, kind, print flag and page range.
  struct Entry {
    SHORT page, tray;
    BYTE kind, print;
    const char16_t* range;
  } entries[] = {{2, 1, 0, 1, u""}, {5, 3, 3, 2, u"7"}, {7, 0, 1, 0, u""},
                 {9, 1, 3, 0, u"3-"}, {11, 2, 0, 0, u""}, {13, 3, 3, 1, u"2-5"}};
  for (int i = 0; i < 6; ++i) {
    ChapterEntry* entry = ChapterEntryAt(context_, i);
    ASSERT_NE(entry, nullptr);
    entry->startPage = entries[i].page;
    entry->tray = entries[i].tray;
    entry->kind = entries[i].kind;
    entry->print = entries[i].print;
    size_t n = std::char_traits<char16_t>::length(entries[i].range);
    // Only the range characters are copied, with no terminator.
    memcpy(entry->pageRange, entries[i].range, n * sizeof(WCHAR));
  }
  // Keys are numbered by entry position plus one. Kind 3 rows write START and END from their range
  // instead of a page number: "7" gives 7 and 7, "3-" gives 3 and 0, and "2-5" gives 2 and 5. Kind
  // 0 and 1 rows write NUMBER and PAGE, and the row with tray 0 writes no tray line.
  std::string expected = Line("CHAPTER", "ON") + Line("CHAPTERPRINTTRAY1", "TRAY1") +
                         Line("CHAPTERPRINTDUPLEX1", "ON") + Line("CHAPTERPRINTTRAY2", "TRAY2") +
                         Line("CHAPTERPRINTDUPLEX2", "ON") + Line("CHAPTERPAGENUMBER1", "2") +
                         Line("CHAPTERPAGE1", "COPY") + Line("CHAPTERPAGETRAY1", "CHAPTERPRINTTRAY1") +
                         Line("CHAPTERPAGESTART2", "7") + Line("CHAPTERPAGEEND2", "7") +
                         Line("CHAPTERPAGETRAY2", "CHAPTERPRINTTRAY2") + Line("CHAPTERPAGENUMBER3", "7") +
                         Line("CHAPTERPAGE3", "BREAK") + Line("CHAPTERPAGESTART4", "3") +
                         Line("CHAPTERPAGEEND4", "0") + Line("CHAPTERPAGETRAY4", "CHAPTERPRINTTRAY1") +
                         Line("CHAPTERPAGENUMBER5", "11") + Line("CHAPTERPAGE5", "BLANK") +
                         // the third tray is beyond wdmChapterTrayMax
                         Line("CHAPTERPAGETRAY5", "CHAPTERPRINTTRAY3") + Line("CHAPTERPAGESTART6", "2") +
                         Line("CHAPTERPAGEEND6", "5") + Line("CHAPTERPAGETRAY6", "CHAPTERPRINTTRAY2");
  EXPECT_EQ(expected, Text(GrPageStartText));
}

TEST_F(JobTextTest, ChapterEntryAtStaysInsideItsArray) {
  // Item 994 at 2 with item 996 at 5: index 2 still gives an entry, 3 does not, and a negative
  // index gives none.
  ItemSet(context_, 994, 2);
  ItemSet(context_, 996, 5);  // more in use than the array was made for
  EXPECT_NE(ChapterEntryAt(context_, 2), nullptr);
  EXPECT_EQ(ChapterEntryAt(context_, 3), nullptr);
  EXPECT_EQ(ChapterEntryAt(context_, -1), nullptr);
  // Lowering item 996 to 1 makes index 1 answer null.
  ItemSet(context_, 996, 1);
  EXPECT_EQ(ChapterEntryAt(context_, 1), nullptr);
}

TEST_F(JobTextTest, CompiledDescriptorLookup) {
  // Lookups by number and variant: 873 exists at variants 0 and 2 as separate descriptors, and not
  // at 5.
  const ItemDescriptor* base = MdlFindCompiledDescriptor(873, 0, context_);
  const ItemDescriptor* variant = MdlFindCompiledDescriptor(873, 2, context_);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(variant, nullptr);
  EXPECT_NE(base, variant);
  EXPECT_EQ(0, base->variant);
  EXPECT_EQ(2, variant->variant);
  EXPECT_EQ(nullptr, MdlFindCompiledDescriptor(873, 5, context_));
  // An Identity descriptor answers whatever variant is asked for.
  const ItemDescriptor* owner = MdlFindCompiledDescriptor(1024, 7, context_);
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(0, owner->type & MDL_TYPE_IDENTITY);
  // A number with no descriptor at variant 0 gives null.
  EXPECT_EQ(nullptr, MdlFindCompiledDescriptor(1438, 0, context_));
}

// Model for the special kinds: file paths, the clock item, a PickMany item, a TypeUnknown item,
// and a FontTbl whose first option carries a TrueType-to-device pair list.
constexpr char kSpecialsModel[] = R"(
*OpenUI *ZVX_PrintMethodTime: PickOne
*OptionCommand: { "@PJL SET TIME = " " <0D0A>" }
*CloseUI: *ZVX_PrintMethodTime
*OpenUI *ZVX_IniFileName: String
*OptionCommand: { "@PJL SET INI = <22>" "<22> <0D0A>" }
*CloseUI: *ZVX_IniFileName
*OpenUI *ZVX_LogFileName: String
*OptionCommand: { "@PJL SET LOG = <22>" "<22> <0D0A>" }
*CloseUI: *ZVX_LogFileName
*OpenUI *ZVX_DriverFileName: String
*OptionCommand: { "@PJL SET DRV = <22>" "<22> <0D0A>" }
*CloseUI: *ZVX_DriverFileName
*OpenUI *ZVX_DitherFileName: String
*OptionCommand: { "@PJL SET DITHER = <22>" "<22> <0D0A>" }
*CloseUI: *ZVX_DitherFileName
*OpenUI *ZVX_zdmJobBinder: PickMany
*OptionCommand: { "@PJL SET JB = " " <0D0A>" }
*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: "OFF"
*CloseUI: *ZVX_zdmJobBinder
*OpenUI *ZVX_zdmPrintLog: FontTbl
*OptionCommand: { "@PJL SET FONTTBL = " " <0D0A>" }
*ZVX_zdmPrintLog ZDMJOBBINDER_OFF: "T1"
*ZVX_zdmPrintLog ZDMJOBBINDER_PASSTHROUGH: "T2"
*TTFS Fonts ZDMJOBBINDER_OFF: IDList { { "Arial" "Helvetica" } }
*CloseUI: *ZVX_zdmPrintLog
*OpenUI *ZVX_zdmMVInstalled: PickOne|TypeUnknown
*OptionCommand: { "@PJL SET MV = " " <0D0A>" }
*CloseUI: *ZVX_zdmMVInstalled

*CommandGroup: JobStart {
    Type: GroupType ZVX_PrintMethodTime
    Type: GroupType ZVX_IniFileName
    Type: GroupType ZVX_LogFileName
    Type: GroupType ZVX_DriverFileName
    Type: GroupType ZVX_DitherFileName
    Type: GroupType ZVX_zdmJobBinder
    Type: GroupType ZVX_zdmMVInstalled
    Type: GroupType ZVX_zdmPrintLog
    Type: StringType 4
}
)";

// Same SetUp and helpers as JobTextTest; only the installed model differs.
class JobTextSpecialsTest : public JobTextTest {
 protected:
  const char* Model() const override { return kSpecialsModel; }
};

// Builds the expected form of a wide path. Each double quote becomes an apostrophe and every other
// unit keeps its low byte, so it matches only paths of single-byte characters. A null pointer
// gives an empty string.
std::string Ansi(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += *text == u'"' ? '\'' : static_cast<char>(*text);
  return out;
}

TEST_F(JobTextSpecialsTest, ClockPathsAndSilentItems) {
  // 2026-03-04 05:06:07 on the machine's clock.
  Profile([](zwin::MachineProfile& p) { p.wallClock = 134170743670000000ull; });
  // The quote in the name turns into an apostrophe in both the LOG line and the DRV line.
  std::u16string log = u"C:\\logs\\job\"1.log";
  // Stored as REG_SZ with its terminator, hence size()+1 units.
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LogFileName"), REG_SZ,
                                           reinterpret_cast<BYTE*>(log.data()), (log.size() + 1) * sizeof(WCHAR)));
  // The clock item writes two lines, DATE and TIME, from the profiled clock. DRV is the log path
  // with its extension swapped for .DLL.
  std::string expected = "@PJL SET DATE = \"2026/03/04\" \r\n"
                         "@PJL SET TIME = \"05:06:07\" \r\n"
                         "@PJL SET INI = \"" + Ansi(UserIniPath(context_)) + "\" \r\n"
                         "@PJL SET LOG = \"C:\\logs\\job'1.log\" \r\n"
                         "@PJL SET DRV = \"C:\\logs\\job'1.DLL\" \r\n"
                         "@PJL SET DITHER = \"" + Ansi(DriverDirGet(context_)) + "\" \r\n"
                         // PickMany and TypeUnknown write nothing; the literal
                         // closes the program.
                         "@PJL SET FONTTBL = T2 \r\n"
                         "@PJL COMMENT ZELM PAGE END\r\n";
  // Item 709 at 1 selects the second FontTbl option, T2, which has no pair list.
  ItemSet(context_, 709, 1);
  EXPECT_EQ(expected, Text(GrJobStartText));
  // Guards the INI expectation: an empty path would otherwise match a bare pair of quotes.
  EXPECT_FALSE(Ansi(UserIniPath(context_)).empty());
}

TEST_F(JobTextSpecialsTest, SubstitutionLineNeedsPairsAndATable) {
  // Item 709 at 0 picks the first option, T1, which has a pair list.
  ItemSet(context_, 709, 0);
  ItemSet(context_, 10004, 0);  // an empty table: no line
  EXPECT_NE(std::string::npos, Text(GrJobStartText).find("@PJL SET FONTTBL = T1 \r\n@PJL COMMENT"));
  // Two rows; the first device name carries CR LF and is expected with two spaces in their place.
  void* rows = FontListAlloc(2, sizeof(FontSubstEntry));
  ASSERT_NE(rows, nullptr);
  auto* table = static_cast<FontSubstEntry*>(rows);
  memcpy(table[0].trueTypeFace, u"Arial", 6 * sizeof(WCHAR));
  memcpy(table[0].deviceFont, u"Helv\r\n@PJL", 11 * sizeof(WCHAR));
  memcpy(table[1].trueTypeFace, u"Times", 6 * sizeof(WCHAR));
  memcpy(table[1].deviceFont, u"Roman", 6 * sizeof(WCHAR));
  // Releases the list item 10005 held before the new one is stored.
  FontListRelease(reinterpret_cast<void*>(static_cast<ULONG_PTR>(ItemGet(context_, 10005, nullptr))));
  ItemSet(context_, 10005, reinterpret_cast<ULONG_PTR>(rows));
  ItemSet(context_, 10004, 2);
  // Pairs are joined as face+device with a slash between them, on the line right after FONTTBL.
  EXPECT_NE(std::string::npos, Text(GrJobStartText).find("@PJL SET FONTTBL = T1 \r\n"
                                                         "@PJL SET SUBFONTTABLE = \"Arial+Helv  @PJL/Times+Roman\" \r\n"));
  // An option without pairs: no line, whatever the table holds.
  ItemSet(context_, 709, 1);
  EXPECT_EQ(std::string::npos, Text(GrJobStartText).find("SUBFONTTABLE"));
}

}  // namespace
}  // namespace gr_doc_test
